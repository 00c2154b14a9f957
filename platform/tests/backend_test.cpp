#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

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

// The choice made afresh in a child process, as a program starting would: the video libraries a failed
// display leaves behind (the message bus keeps an allocation) end with the child. "display" when not
// headless.
std::string ReasonInChild() {
    int out[2];
    if (pipe(out) != 0) {
        return "pipe failed";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        ResetHeadlessChoice();
        const std::string reason = IsHeadless() ? HeadlessReason() : "display";
        (void)!write(out[1], reason.data(), reason.size());
        _exit(0);
    }
    close(out[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        reason.append(buffer, std::size_t(n));
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return reason;
}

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
        const std::string reason = ReasonInChild();
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
    ForceHeadless(true);
    testing::ResetAll();
}

} // namespace
} // namespace platform
