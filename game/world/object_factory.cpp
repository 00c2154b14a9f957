/*
 * Builds game objects from their stored records. ObjectFactory peeks at the type id to pick the
 * record reader, and the character and volume readers then choose the class by the kind word that
 * follows. Character classes come from a table that must be filled through SetCharacterConstructor
 * first; a kind with no entry gives null. The caller owns whatever is returned.
 */
#include "game/world/object_factory.h"

#include <array>

#include "engine/core/byte_stream.h"
#include "game/world/game_object.h"

namespace {

std::array<CharacterConstructor, kCharacterKindCount> gCharacterMakers{};

// The record's type id, when the version stores one; it is not needed, the kind word decides.
void SkipTypeId(ByteStream& stream, std::uint8_t version) {
    if (version >= kStreamVersionTypeId) {
        ByteStreamReadU16(stream);
    }
}

// Passes a null object through without reading its body, and deletes an object whose read failed,
// so a half-read one never gets out.
template <class T> T* ReadInto(T* object, ByteStream& stream, std::uint8_t version) {
    if (object != nullptr && (object->Read(stream, version) == 0 || ByteStreamFailed(stream))) {
        delete object;
        return nullptr;
    }
    return object;
}

} // namespace

void SetCharacterConstructor(std::uint16_t kind, CharacterConstructor make) {
    // Kinds count from 1 and slots from 0, so kind 1 uses slot 0; a kind outside the table is
    // ignored.
    if (kind >= 1 && kind <= kCharacterKindCount) {
        gCharacterMakers[kind - 1] = make;
    }
}

void ResetCharacterConstructors() {
    gCharacterMakers.fill(nullptr);
}

GameObject* CreateCharacter(std::uint16_t kind) {
    if (kind < 1 || kind > kCharacterKindCount || gCharacterMakers[kind - 1] == nullptr) {
        return nullptr;
    }
    return gCharacterMakers[kind - 1]();
}

GameObject* ReadCharacterRecord(ByteStream& stream, std::uint8_t version) {
    SkipTypeId(stream, version);
    const std::uint16_t kind = ByteStreamReadU16(stream);
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    return ReadInto(CreateCharacter(kind), stream, version);
}

Volume* ReadVolumeRecord(ByteStream& stream, std::uint8_t version) {
    SkipTypeId(stream, version);
    std::uint16_t kind = ByteStreamReadU16(stream);
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    if (kind == kVolumeKindDefault) {
        kind = 1;
    }
    return ReadInto(CreateVolumeByKind(kind), stream, version);
}

GameObject* ObjectFactory(ByteStream& stream, std::uint8_t version) {
    // Older streams store no type id, so there is nothing to choose a reader by.
    if (version < kStreamVersionTypeId) {
        return nullptr;
    }
    const std::int32_t start = ByteStreamTell(stream);
    const std::uint16_t typeId = ByteStreamReadU16(stream);
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    // The readers take the type id themselves, so the peek must be undone. For a character record
    // at 40, the peek moves to 42, this returns to 40, and the reader finds the kind word at 42.
    ByteStreamSeek(stream, start, 0);
    if (typeId >= kFirstCharacterTypeId && typeId <= kLastCharacterTypeId) {
        return ReadCharacterRecord(stream, version);
    }
    if (typeId >= kFirstItemTypeId && typeId <= kLastItemTypeId) {
        return ReadItemRecord(stream, version);
    }
    if (typeId >= kFirstVolumeTypeId && typeId <= kLastVolumeTypeId) {
        return ReadVolumeRecord(stream, version);
    }
    if (typeId >= kFirstSkinTypeId && typeId <= kLastSkinTypeId) {
        return ReadSkinRecord(stream, version);
    }
    return nullptr;
}
