/*
 * Connects the game's front end to the hook tables of the UI library, the game events and the play
 * commands. Widget samples pass through a table with one waiter per sound channel: starting a
 * sample fills the slot, its end empties the slot and notifies the widget, and an explicit stop
 * empties it without a notice. The installer only stores functions, which run later when the
 * tables' owners call them.
 */
#include "game/frontend/front_end_install.h"

#include <array>
#include <new>

#include "engine/sound/movie_control.h"
#include "engine/sound/sound_channels.h"
#include "engine/ui/ui_manager.h"
#include "engine/ui/widget.h"
#include "game/frontend/best_times_screen.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/play_commands.h"
#include "game/session/game_events.h"

namespace {

constexpr std::int16_t kNoChannel = -1;
constexpr std::size_t kChannelSlots = 32;

// Who waits for each channel's end: a widget forgets its channel when the sound ends.
struct SampleWaiter {
    void (*done)(void* context) = nullptr;
    void* context = nullptr;
};
std::array<SampleWaiter, kChannelSlots> gWaiters;

void ChannelEnded(int channel, std::uint32_t, MemHandle, std::uintptr_t) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= kChannelSlots) {
        return;
    }
    // The waiter is copied out and its slot emptied before the call, because done may start
    // another sample on this same channel. Clearing afterwards would wipe the waiter that the new
    // sample had just stored.
    const SampleWaiter waiter = gWaiters[static_cast<std::size_t>(channel)];
    gWaiters[static_cast<std::size_t>(channel)] = SampleWaiter{};
    if (waiter.done != nullptr) {
        waiter.done(waiter.context);
    }
}

std::uint16_t PlayWidgetSample(std::uint16_t sampleId, std::int16_t priority, std::uint16_t volume, std::int16_t pan,
                               void (*done)(void* context), void* context) {
    // The callback is swapped in around this one PlaySample call and the previous one put back, so
    // samples started elsewhere do not inherit ChannelEnded.
    const ChannelDoneCallback previous = SetChannelDoneCallback(ChannelEnded);
    const int channel = PlaySample(sampleId, priority, volume, pan);
    SetChannelDoneCallback(previous);
    // No waiter is stored on this path, so done will not run later; kNoSampleChannel is the
    // caller's only notice.
    if (channel == kNoChannel || channel < 0 || static_cast<std::size_t>(channel) >= kChannelSlots) {
        return kNoSampleChannel;
    }
    // The channel number is the index, so the slot can be filled only once PlaySample has returned
    // it.
    gWaiters[static_cast<std::size_t>(channel)] = {done, context};
    return static_cast<std::uint16_t>(channel);
}

void StopWidgetSample(std::uint16_t channel) {
    if (channel >= kChannelSlots) {
        return;
    }
    // Forgotten first: the widget asking is the one that stops waiting.
    gWaiters[channel] = SampleWaiter{};
    StopChannel(channel);
}

} // namespace

void InstallGameFrontEnd() {
    SetUiSoundHooks({PlayWidgetSample, StopWidgetSample});
    SetUiMovieHooks({[] { InitMovieControl(); }, ShutdownMovieControl, MovieRedrawHook});
    GameEventHooks& events = GetGameEventHooks();
    // The nothrow form yields null when memory runs out, so a failed allocation reaches the caller
    // as a null factory instead of an exception.
    events.makeUiFactory = []() -> UiFactoryBase* { return new (std::nothrow) GameUiFactory(); };
    events.pollMovie = [] { PollMovie(); };
    events.movieClose = [] { CloseMovie(); };
    // The level-end screen learns which end it shows (lost, won, a set done from the hub) by its mode word.
    events.tellScreen = [](UiScreen* screen, std::uint16_t code) { screen->SetMode(code); };
    PlayCommandHooks& play = GetPlayCommandHooks();
    play.showBestTime = [](const char* levelName, std::int64_t previousBest, std::uint32_t seconds, int place) {
        ShowBestTimesScreen(levelName, previousBest, seconds, place);
    };
    play.closeBestTime = CloseBestTimesScreen;
}
