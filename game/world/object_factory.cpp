#include "game/world/object_factory.h"

#include <array>

#include "engine/core/byte_stream.h"
#include "game/world/game_object.h"

namespace {

std::array<CharacterConstructor, kCharacterKindCount> gCharacterMakers{};

int ReadEmptyCharacterList(ByteStream& stream, std::uint8_t, PtrArray*& out) {
    out = nullptr;
    std::int16_t count = 0;
    std::uint16_t growth = 0;
    if (PtrArrayReadHeader(stream, count, growth) == 0 || count > 0) {
        return 0;
    }
    if (count == 0) {
        out = new (std::nothrow) PtrArray(0, growth);
        return out != nullptr ? 1 : 0;
    }
    return 1;
}

int WriteEmptyCharacterList(const PtrArray* list, ByteStream& stream, std::uint8_t) {
    if (list != nullptr && list->count != 0) {
        return 0;
    }
    return PtrArrayWriteHeader(list, stream) != 0 && !ByteStreamFailed(stream) ? 1 : 0;
}

const CharacterListHooks kEmptyCharacterLists{
    ReadEmptyCharacterList,
    WriteEmptyCharacterList,
    [](const GameObject&) { return std::uint16_t{0}; },
    [](const GameObject&) { return kUnsetCell; },
};
CharacterListHooks gCharacterLists = kEmptyCharacterLists;

// The record's type id, when the version stores one; it is not needed, the kind word decides.
void SkipTypeId(ByteStream& stream, std::uint8_t version) {
    if (version >= kStreamVersionTypeId) {
        ByteStreamReadU16(stream);
    }
}

template <class T> T* ReadInto(T* object, ByteStream& stream, std::uint8_t version) {
    if (object != nullptr && (object->Read(stream, version) == 0 || ByteStreamFailed(stream))) {
        delete object;
        return nullptr;
    }
    return object;
}

} // namespace

void SetCharacterConstructor(std::uint16_t kind, CharacterConstructor make) {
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
    if (version < kStreamVersionTypeId) {
        return nullptr;
    }
    const std::int32_t start = ByteStreamTell(stream);
    const std::uint16_t typeId = ByteStreamReadU16(stream);
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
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

const CharacterListHooks& GetCharacterListHooks() {
    return gCharacterLists;
}

void SetCharacterListHooks(const CharacterListHooks& hooks) {
    gCharacterLists = hooks;
}

void ResetCharacterListHooks() {
    gCharacterLists = kEmptyCharacterLists;
}

int ReadCharacterList(ByteStream& stream, std::uint8_t version, PtrArray*& out) {
    return gCharacterLists.read(stream, version, out);
}

int WriteCharacterList(const PtrArray* list, ByteStream& stream, std::uint8_t version) {
    return gCharacterLists.write(list, stream, version);
}

void DeleteCharacterList(PtrArray*& list) {
    delete list;
    list = nullptr;
}
