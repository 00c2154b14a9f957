#pragma once

// Arbitrary bytes as a level file, as a client receives one from its host: a damaged file must be refused
// with nothing left behind and without looping; an accepted level must write a file that reads back to a
// level writing the same bytes. Both programs' builds run it (their layer tables differ).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/byte_stream.h"
#include "game/world/character.h"
#include "game/world/fuzz/fuzz_world.h"
#include "game/world/level.h"
#include "game/world/level_file.h"
#include "game/world/monk.h"
#include "game/world/object_factory.h"

inline Level* FuzzReadLevel(const std::uint8_t* data, std::size_t size) {
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(data), static_cast<std::uint32_t>(size));
    return ReadLevel(s);
}

inline std::vector<std::uint8_t> FuzzWriteLevel(Level& level) {
    std::vector<std::uint8_t> out;
    if (EncodeLevelFile(level, level.characters, level.items, out) != 0) {
        __builtin_trap();
    }
    return out;
}

// A plain character of each player kind and the Monk, so character sections (with the Monk's waypoints
// and path) are read, written and read again.
template <std::uint8_t Kind> GameObject* FuzzMakeCharacter() {
    Character* character = NewCharacter();
    if (character != nullptr) {
        character->kind = Kind;
    }
    return character;
}

inline bool FuzzRegisterCharacters() {
    SetCharacterConstructor(1, FuzzMakeCharacter<1>);
    SetCharacterConstructor(2, FuzzMakeCharacter<2>);
    InstallMonks();
    return true;
}

inline int FuzzLevelFile(const std::uint8_t* data, std::size_t size) {
    static const bool started = FuzzStartWorld("gp2_fuzz_level") && FuzzRegisterCharacters();
    if (!started || size > 0x40000) {
        return 0;
    }
    Level* level = FuzzReadLevel(data, size);
    if (level == nullptr) {
        return 0;
    }
    const std::vector<std::uint8_t> first = FuzzWriteLevel(*level);
    DeleteLevel(level);
    Level* again = FuzzReadLevel(first.data(), first.size());
    if (again == nullptr || FuzzWriteLevel(*again) != first) {
        __builtin_trap();
    }
    DeleteLevel(again);
    return 0;
}
