#pragma once

// Level objects come back from their stored records here: every record starts (from stream version 11)
// with the class's type id and, for characters, items and volumes, a kind word; the reader of the category
// builds the object of that kind and lets it read the rest. The level file, the editor's object groups
// and the world synchronisation build their objects through these readers.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/item_kinds.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"

struct ByteStream;
class GameObject;

// ObjectTypeId ranges of the categories.
inline constexpr std::uint16_t kFirstCharacterTypeId = 200;
inline constexpr std::uint16_t kLastCharacterTypeId = 229;
inline constexpr std::uint16_t kFirstItemTypeId = 160;
inline constexpr std::uint16_t kLastItemTypeId = 198;
inline constexpr std::uint16_t kFirstVolumeTypeId = 110;
inline constexpr std::uint16_t kLastVolumeTypeId = 138;
inline constexpr std::uint16_t kFirstSkinTypeId = 140;
inline constexpr std::uint16_t kLastSkinTypeId = 158;

// A stored volume kind of 0xFFFF stands for kind 1.
inline constexpr std::uint16_t kVolumeKindDefault = 0xFFFF;

// Character kinds 1-3 (PlayerA, PlayerB, Monk). The character classes live above this layer and put
// their makers in this table; a kind without one builds nothing.
inline constexpr std::uint16_t kCharacterKindCount = 3;
using CharacterConstructor = GameObject* (*)();
void SetCharacterConstructor(std::uint16_t kind, CharacterConstructor make);
void ResetCharacterConstructors();
// Null for a kind outside 1-3, a kind no class has put in yet, or when memory runs out.
GameObject* CreateCharacter(std::uint16_t kind);

// The readers: the record's head, the object of its kind, then the object's own Read. Null, with nothing
// left allocated, for a kind that builds nothing or a record that does not read.
GameObject* ReadCharacterRecord(ByteStream& stream, std::uint8_t version);
Volume* ReadVolumeRecord(ByteStream& stream, std::uint8_t version);

// Chooses the reader by the type id at the stream's position without taking it. Type ids are stored
// only from version 11, so older streams (and ids of no category) give null and leave the stream where
// it was, for another factory to try.
GameObject* ObjectFactory(ByteStream& stream, std::uint8_t version);
