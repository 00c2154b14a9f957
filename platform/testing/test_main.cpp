#include <cstdlib>

#include <gtest/gtest.h>

// Tests never touch a real display, sound card or joystick: the headless backends are forced
// before anything in the program can look at the environment.
int main(int argc, char** argv) {
    setenv("GP2_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
