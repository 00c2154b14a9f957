#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/testing.h"

namespace platform {
namespace {

// Sets or clears an environment variable for the test's length.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvSetting() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Backend, HeadlessRunsSayWhy) {
    struct Case {
        const char* headless;
        const char* driver;
        const char* display;
        const char* reason; // the start of it
    };
    // ":987" names an X display nobody serves: SDL must not run the program on a driver that shows nothing.
    const Case cases[] = {
        {"1", nullptr, ":0", "GP2_HEADLESS=1"},
        {nullptr, "dummy", ":0", "SDL_VIDEODRIVER=dummy"},
        {nullptr, nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, nullptr, ":987", "no display could be opened"},
    };
    for (const Case& c : cases) {
        EnvSetting headless("GP2_HEADLESS", c.headless);
        EnvSetting driver("SDL_VIDEODRIVER", c.driver);
        EnvSetting display("DISPLAY", c.display);
        EnvSetting wayland("WAYLAND_DISPLAY", nullptr);
        ResetHeadlessChoice();
        EXPECT_TRUE(IsHeadless()) << c.reason;
        EXPECT_EQ(HeadlessReason().rfind(c.reason, 0), 0u) << HeadlessReason();
    }
    ForceHeadless(true);
    testing::ResetAll();
}

} // namespace
} // namespace platform
