/*
 * Stores a session's identifier and name in fixed fields, starting with a default name.
 */
#include "game/session/session_name.h"

#include <cstring>

SessionName::SessionName() {
    SetName("GP GAME");
}

void SessionName::GetGuid(std::uint8_t out[16]) const {
    std::memcpy(out, guid_, sizeof guid_);
}

void SessionName::SetGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const std::uint32_t words[4] = {a, b, c, d};
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < 4; ++i) {
            // Each word is stored low byte first whatever the machine's order: 0x11223344 becomes
            // 44 33 22 11.
            guid_[w * 4 + i] = std::uint8_t(words[w] >> (8 * i));
        }
    }
}

void SessionName::SetName(const char* name) {
    std::memset(name_, 0, sizeof name_);
    if (name != nullptr) {
        // The field has 33 bytes and strncpy fills at most 32, so the last zero from memset
        // survives.
        std::strncpy(name_, name, kNameSize);
    }
}
