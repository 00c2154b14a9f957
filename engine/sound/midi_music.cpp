/*
 * Plays one numbered song at a time through the MCI sequencer. Starting a song first stops and
 * closes the one before, then turns the number into a file name, opens the device on it and plays
 * from the beginning. The end of a song comes back as a window message, which the focus window has
 * to pass to HandleMidiMessage; that is where a looped song is started again. All state is in
 * gMidi, and until InitMidiMusic has found an output device the play, pause and focus requests are
 * refused.
 */
#include "engine/sound/midi_music.h"

#include <cstdio>
#include <string>

#include "platform/media.h"

namespace {

constexpr char kMusicErrorTitle[] = "Music Error";
constexpr char kUnknownError[] = "Unknown Error returned by mciSendCommand()";

// deviceId counts only while open is set. A paused song has open set and playing clear, which is
// what lets ResumeMidiMusic go on with it.
struct MidiDevice {
    bool available = false;
    platform::HWND notifyWindow = 0;
    std::uint32_t deviceId = 0;
    bool open = false;
    bool playing = false;
    bool looping = false;
};

// number is the last song asked for, 0 after a failed start; stopping the music does not clear it.
struct MidiState {
    platform::HWND focus = 0;
    std::uint16_t number = 0;
    MidiDevice device;
};
MidiState gMidi;

// Every failed command is told, with the system's text for its code.
std::uint32_t Command(std::uint32_t message, std::uint32_t flags, platform::MciParms* parms) {
    std::uint32_t error = platform::mciSendCommand(gMidi.device.deviceId, message, flags, parms);
    if (error != 0) {
        std::string text;
        if (!platform::mciGetErrorString(error, text)) {
            text = kUnknownError;
        }
        platform::MessageBox(text, kMusicErrorTitle, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
    return error;
}

// Without MCI_FROM the device goes on from where it stands, which is how a resume works. There is
// no MCI_WAIT, so the call returns once the song has started, and the notice is asked for only
// when a window can receive it.
std::uint32_t DevicePlay(bool fromStart) {
    platform::MciParms parms;
    std::uint32_t flags = 0;
    if (fromStart) {
        flags |= platform::MCI_FROM;
        parms.from = 0;
    }
    if (gMidi.device.notifyWindow != 0) {
        flags |= platform::MCI_NOTIFY;
        parms.callback = gMidi.device.notifyWindow;
    }
    std::uint32_t error = Command(platform::MCI_PLAY, flags, &parms);
    gMidi.device.playing = error == 0;
    return error;
}

// An open device is refused with 1 and no message box, so the old song must be closed first.
std::uint32_t DeviceOpen(const char* file) {
    if (gMidi.device.open) {
        return 1;
    }
    platform::MciParms parms;
    parms.deviceType = "sequencer";
    parms.elementName = file;
    std::uint32_t error =
        Command(platform::MCI_OPEN, platform::MCI_OPEN_TYPE | platform::MCI_OPEN_ELEMENT | platform::MCI_WAIT, &parms);
    if (error == 0) {
        gMidi.device.deviceId = parms.deviceId;
        gMidi.device.open = true;
    }
    return error;
}

// Goes round Command, so a failure here shows no box, and clears the flags whatever the answer.
void DeviceClose() {
    platform::mciSendCommand(gMidi.device.deviceId, platform::MCI_CLOSE, platform::MCI_WAIT, nullptr);
    gMidi.device.open = false;
    gMidi.device.playing = false;
}

// Nothing open sends nothing: a first play would otherwise fail on the stop before it.
std::uint32_t DeviceStop() {
    if (!gMidi.device.open) {
        return 0;
    }
    platform::MciParms parms;
    // The close follows only a successful stop. After an error in either step the device still
    // counts as open, and ShutdownMidiMusic then falls back on DeviceClose.
    std::uint32_t error = Command(platform::MCI_STOP, platform::MCI_WAIT, &parms);
    if (error != 0) {
        return error;
    }
    gMidi.device.playing = false;
    error = Command(platform::MCI_CLOSE, platform::MCI_WAIT, &parms);
    if (error == 0) {
        gMidi.device.open = false;
    }
    return error;
}

// The old song is stopped before the number is looked at, so 0 or an unknown number such as 130
// also ends the music, though the answer is 1. If the stop fails, the old number is kept.
int Play(std::uint16_t number, bool looped) {
    if (!gMidi.device.available) {
        return 1;
    }
    if (int error = int(DeviceStop()); error != 0) {
        return error;
    }
    gMidi.number = number;
    if (number == 0) {
        return 1;
    }
    char file[260];
    if (GetMusicFileName(number, file) != 0) {
        gMidi.number = 0;
        return 1;
    }
    std::uint32_t error = DeviceOpen(file);
    if (error == 0) {
        gMidi.device.looping = looped;
        error = DevicePlay(true);
        if (error != 0) {
            // Closed again, or the device left open would make the next DeviceOpen refuse.
            DeviceClose();
        }
    }
    if (error != 0) {
        gMidi.number = 0;
    }
    return int(error);
}

} // namespace

int InitMidiMusic() {
    // Forgets any earlier state without closing a device, so shut down before initialising again.
    gMidi = MidiState{};
    gMidi.device.available = platform::midiOutGetNumDevs() > 0;
    return gMidi.device.available ? 0 : 1;
}

void ShutdownMidiMusic() {
    if (gMidi.device.available) {
        DeviceStop();
        if (gMidi.device.open) {
            DeviceClose();
        }
    }
    gMidi.device.available = false;
}

int SetMidiFocus(platform::HWND window) {
    if (!gMidi.device.available) {
        return 1;
    }
    // Passing the focus to another window stops the music; setting the same window again leaves it
    // playing.
    if (gMidi.focus != 0 && gMidi.focus != window) {
        ReleaseMidiFocus(gMidi.focus);
    }
    gMidi.focus = window;
    gMidi.device.notifyWindow = window;
    return 0;
}

platform::HWND GetMidiFocus() {
    return gMidi.focus;
}

void ReleaseMidiFocus(platform::HWND window) {
    // Only the holder can give up the focus, so a window that lost it earlier cannot stop the new
    // holder's song.
    if (window == 0 || window != gMidi.focus) {
        return;
    }
    StopMidiMusic();
    gMidi.device.notifyWindow = 0;
    gMidi.focus = 0;
}

int HandleMidiMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
    return gMidi.device.available ? HandleMidiNotify(message, wParam, lParam) : 0;
}

int HandleMidiNotify(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
    // The notice carries the device id in lParam. One for another device, or arriving after the
    // close, is left for others to handle.
    if (message != platform::MM_MCINOTIFY || !gMidi.device.open || std::uint32_t(lParam) != gMidi.device.deviceId) {
        return 0;
    }
    switch (std::uint32_t(wParam)) {
    case platform::MCI_NOTIFY_SUCCESSFUL:
        if (gMidi.device.looping) {
            DevicePlay(true);
        } else {
            gMidi.device.playing = false; // the song is over
        }
        break;
    case platform::MCI_NOTIFY_ABORTED:
    case platform::MCI_NOTIFY_FAILURE:
        gMidi.device.playing = false;
        break;
    default:
        break;
    }
    return 1;
}

int PlayMusic(std::uint16_t number) {
    return Play(number, false);
}

int PlayMusicLooped(std::uint16_t number) {
    return Play(number, true);
}

int StopMidiMusic() {
    return gMidi.device.available ? int(DeviceStop()) : 1;
}

// Pausing what is not playing succeeds without a command, so a second pause does no harm.
int PauseMidiMusic() {
    if (!gMidi.device.available) {
        return 1;
    }
    if (!gMidi.device.playing) {
        return 0;
    }
    platform::MciParms parms;
    std::uint32_t error = Command(platform::MCI_PAUSE, platform::MCI_WAIT, &parms);
    if (error == 0) {
        gMidi.device.playing = false;
    }
    return int(error);
}

int ResumeMidiMusic() {
    if (!gMidi.device.available || !gMidi.device.open) {
        return 1;
    }
    if (gMidi.device.playing) {
        return 0;
    }
    return int(DevicePlay(false));
}

int IsMidiMusicPlaying() {
    return gMidi.device.playing ? 1 : 0;
}

std::uint16_t GetCurrentMusic() {
    return gMidi.number;
}

int GetMusicFileName(std::uint16_t number, std::span<char> buffer) {
    for (const MusicEntry& e : MusicTable) {
        if (e.number > std::int32_t(number)) {
            break; // the table is sorted
        }
        if (e.number == std::int32_t(number)) {
            int n = std::snprintf(buffer.data(), buffer.size(), "%s.mid", e.name);
            // snprintf answers the full length without the terminator: "Canyon.mid" gives 10 and
            // needs a buffer of 11.
            return n > 0 && std::size_t(n) < buffer.size() ? 0 : 1;
        }
    }
    return 1;
}

void MidiMusicReset() {
    gMidi = MidiState{};
}
