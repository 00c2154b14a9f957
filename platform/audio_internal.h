#pragma once

// Between the sound device stand-in and its SDL backend. Nothing outside platform/ includes this.
#include <cstdint>
#include <string>

namespace platform::detail {

// Opens the default SDL audio device for 16-bit stereo at rate, without a callback, and starts it.
// False (with SDL's reason) when no device opens.
bool SdlAudioOpen(std::uint32_t rate, std::string& error);
void SdlAudioClose();
// Output frames SDL still holds.
std::uint32_t SdlAudioQueuedFrames();
void SdlAudioQueue(const std::int16_t* frames, std::uint32_t count);

} // namespace platform::detail
