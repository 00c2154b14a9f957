// Arbitrary bytes as a stored object group ('mlt'), as the material page loads its pieces. A bad piece
// must be refused with the group left as it was; an accepted one must write a piece that reads back to one
// writing the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/object_group.h"
#include "engine/core/byte_stream.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/fuzz/fuzz_world.h"
#include "game/world/item_list.h"
#include "game/world/object_factory.h"
#include "game/world/volume_map.h"

namespace {

template <std::uint8_t Kind> GameObject* MakeCharacter() {
    Character* character = NewCharacter();
    if (character != nullptr) {
        character->kind = Kind;
    }
    return character;
}

int Read(ObjectGroup& group, const std::uint8_t* data, std::size_t size) {
    ByteStream s;
    ByteStreamOpenMemory(s, data, static_cast<std::uint32_t>(size));
    return ObjectGroupRead(group, s);
}

std::vector<std::uint8_t> Written(const ObjectGroup& group) {
    // Far more than any record takes, so that the write itself never runs short.
    std::vector<std::uint8_t> out(
        64 + 4096 * static_cast<std::size_t>(group.items->count + group.characters->count + group.volumes->count));
    ByteStream s;
    ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
    if (ObjectGroupWrite(group, s, 23) == 0) {
        __builtin_trap();
    }
    out.resize(s.position);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        if (!FuzzStartWorld("object_group_fuzz")) {
            return false;
        }
        SetCharacterConstructor(1, MakeCharacter<1>);
        SetCharacterConstructor(2, MakeCharacter<2>);
        SetCharacterConstructor(3, MakeCharacter<3>);
        return true;
    }();
    if (!started || size > 0x10000) {
        return 0;
    }
    ObjectGroup* group = NewObjectGroup(0);
    if (group == nullptr) {
        return 0;
    }
    if (Read(*group, data, size) == 0) {
        if (!ObjectGroupIsEmpty(*group)) {
            __builtin_trap();
        }
        DeleteObjectGroup(group);
        return 0;
    }
    const std::vector<std::uint8_t> first = Written(*group);
    DeleteObjectGroup(group);
    ObjectGroup* again = NewObjectGroup(0);
    if (again == nullptr) {
        return 0;
    }
    if (Read(*again, first.data(), first.size()) == 0 || Written(*again) != first) {
        __builtin_trap();
    }
    DeleteObjectGroup(again);
    return 0;
}
