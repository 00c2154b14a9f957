#pragma once

// The sound sequence: up to 20 samples played one after another, each streamed on a channel of its own,
// with a fixed silence between them, and a completion callback called once after the last. There is one
// sequence in the program; its service runs in every background pass and does nothing without one.
#include <cstdint>

inline constexpr int kSoundSequenceMax = 20;

using SoundSequenceCallback = void (*)(std::uint32_t data);

// 4 when the mixer is not ready; otherwise the first min(count, 20) ids are taken, the first is started
// and 0 answered (a first sound that finds no channel has already ended the sequence, without the
// callback).
int PlaySoundSequence(const std::uint32_t* ids, int count, std::uint32_t gapMs);
// Answers the previous callback.
SoundSequenceCallback SetSoundSequenceCallback(SoundSequenceCallback callback, std::uint32_t data);
// Non-zero while a sequence runs.
int ServiceSoundSequence();
// Ends the sequence at once: the current sound stops and the callback is forgotten, uncalled.
void StopSoundSequence();
