/*
 * Feeds mixed sound to the default SDL device through SDL's own queue, with no callback. g_device
 * and g_subsystem record what is open, so closing twice or querying while closed does nothing
 * harmful. Open must succeed before queued frames are kept; otherwise they are dropped.
 */
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio_internal.h"
#include "platform/internal.h"

namespace platform::detail {
namespace {
SDL_AudioDeviceID g_device = 0;
bool g_subsystem = false;

// The sound libraries under SDL write their own complaints to stderr while a missing device is probed;
// the program says once, in its own words, that it runs without sound. GP2_TRACE=1 lets them through.
class QuietStderr {
public:
    // Points descriptor 2 at /dev/null for the whole process, so C libraries are silenced too. If
    // a step fails, stderr stays as it was.
    QuietStderr() {
        const char* trace = std::getenv("GP2_TRACE");
        if (trace != nullptr && std::strcmp(trace, "1") == 0) {
            return;
        }
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) {
            return;
        }
        saved_ = ::dup(2);
        if (saved_ >= 0) {
            ::dup2(null, 2);
        }
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
} // namespace

bool SdlAudioOpen(std::uint32_t rate, std::string& error) {
    // An open device keeps its rate; to change it, close first.
    if (g_device != 0) {
        return true;
    }
    QuietStderr quiet;
    if (!g_subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        g_subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr; // pushed with SDL_QueueAudio from the service step
    SDL_AudioSpec have{};
    // Allowing no changes makes SDL convert from the requested format itself, so have needs no
    // check.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        // Copied before the shutdown, since later SDL calls may replace the message.
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_subsystem = false;
        return false;
    }
    Trace("audio", std::string("SDL driver ") + SDL_GetCurrentAudioDriver() + " at " + std::to_string(rate) + " Hz");
    // SDL opens devices paused.
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void SdlAudioClose() {
    if (g_device != 0) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    }
    if (g_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_subsystem = false;
    }
}

std::uint32_t SdlAudioQueuedFrames() {
    // SDL counts bytes; a 16-bit stereo frame has 4.
    return g_device != 0 ? SDL_GetQueuedAudioSize(g_device) / 4 : 0;
}

void SdlAudioQueue(const std::int16_t* frames, std::uint32_t count) {
    if (g_device != 0 && count != 0) {
        SDL_QueueAudio(g_device, frames, count * 4);
    }
}

} // namespace platform::detail
