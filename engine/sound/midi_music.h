#pragma once

// MIDI music by number through the sequencer device. The device belongs to one window, the music focus,
// which gets the completion notices. Results: 0 success, 1 refused or failed, or the device's error code.
#include <array>
#include <cstdint>
#include <span>

#include "platform/window.h"

struct MusicEntry {
    std::int16_t number;
    const char* name;
};
// Sorted by number.
inline constexpr std::array<MusicEntry, 2> MusicTable = {{{128, "Canyon"}, {129, "Cavern"}}};

int InitMidiMusic(); // 0 when a MIDI output device exists
void ShutdownMidiMusic();
int SetMidiFocus(platform::HWND window);
platform::HWND GetMidiFocus();
void ReleaseMidiFocus(platform::HWND window);
// Non-zero when the message was the device's notice and has been handled.
int HandleMidiMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
int HandleMidiNotify(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);

int PlayMusic(std::uint16_t number);
int PlayMusicLooped(std::uint16_t number);
int StopMidiMusic();
int PauseMidiMusic();
int ResumeMidiMusic();
int IsMidiMusicPlaying();
std::uint16_t GetCurrentMusic();

// "<name>.mid" for a number of the table; 1 for an unknown number or a buffer too small.
int GetMusicFileName(std::uint16_t number, std::span<char> buffer);

// Module state as at program start (no device).
void MidiMusicReset();
