/*
 * Forwards each front-end request to the movie player or the sound channels through a table of
 * replaceable functions. One table serves every caller and is handed out by reference, so an entry
 * replaced by one caller holds for all until the reset.
 */
#include "game/frontend/front_end_hooks.h"

#include "engine/sound/movie_control.h"
#include "engine/sound/sound_channels.h"

namespace {

FrontEndHooks RealHooks() {
    FrontEndHooks hooks;
    hooks.playMovie = [](const char* name, const Rect16& rect) { return PlayMovieInWidget(name, rect) != 0 ? 1 : 0; };
    // A movie that completed is closed by the completion message, so a closed movie has ended too.
    hooks.movieStopped = [] { return IsMovieOpen() == 0 || IsMovieStopped() != 0; };
    hooks.stopMovie = [] { StopMovie(); };
    hooks.closeMovie = [] { CloseMovie(); };
    hooks.playSample = [](std::uint32_t sampleId, std::int16_t priority, int volume) {
        // The last argument is the pan, held at 0 because the hook's signature has none.
        return PlaySample(sampleId, priority, volume, 0);
    };
    hooks.anyChannelPlaying = [] { return AnyChannelPlaying() != 0; };
    hooks.serviceChannels = [] { ServiceSoundChannels(); };
    return hooks;
}

FrontEndHooks gHooks = RealHooks();

} // namespace

FrontEndHooks& GetFrontEndHooks() {
    return gHooks;
}

void FrontEndHooksReset() {
    // Assigns into the same object, so references handed out earlier stay valid and see the real
    // calls again.
    gHooks = RealHooks();
}
