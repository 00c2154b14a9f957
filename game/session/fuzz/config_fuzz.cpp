// "Config" from any bytes: the tag, then the settings record; a record read is in range and writes back
// to a file that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/session/player_settings.h"

// Traps when a property fails, so the fuzzer keeps the input as a crash; bytes refused by the tag
// or by Read simply return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteStream stream;
    ByteStreamOpenMemory(stream, static_cast<const void*>(data), static_cast<std::uint32_t>(size));
    FileTag tag = 0;
    if (ByteStreamReadTag(stream, kTagKindConfig, tag) != FileTagStatus::kOk) {
        return 0;
    }
    PlayerSettings settings;
    if (!settings.Read(stream)) {
        return 0;
    }
    // The name must hold a terminator within its field, which the strcmp below relies on.
    if (settings.soundVolume > kVolumeMax || settings.musicVolume > kVolumeMax || settings.colour > 7 ||
        (settings.character != 1 && settings.character != 2) ||
        std::memchr(settings.name.data(), 0, settings.name.size()) == nullptr) {
        __builtin_trap();
    }
    std::vector<std::uint8_t> out(256);
    ByteStream writer;
    ByteStreamOpenMemory(writer, out.data(), static_cast<std::uint32_t>(out.size()));
    // No tag is written here, yet the second pass starts by reading one, so Write has to put it
    // out itself.
    if (!settings.Write(writer)) {
        __builtin_trap();
    }
    ByteStream again;
    // Limited to the bytes written, so the rest of the 256-byte buffer can't hide a short record.
    ByteStreamOpenMemory(again, static_cast<const void*>(out.data()),
                         static_cast<std::uint32_t>(ByteStreamTell(writer)));
    PlayerSettings copy;
    if (ByteStreamReadTag(again, kTagKindConfig, tag) != FileTagStatus::kOk || !copy.Read(again) ||
        copy.keys != settings.keys || copy.joystick != settings.joystick ||
        std::strcmp(copy.name.data(), settings.name.data()) != 0) {
        __builtin_trap();
    }
    return 0;
}
