#pragma once

// The level file: the stored form of a level that both programs read, the editor writes and a host sends
// to its clients. A FileTag of kind 27, the header (the occupancy box, the layer count, the theme, from
// version 12 the background and a reserved word, from version 19 the level's view lock), then the
// character list, the item list and one record per layer of the layer table. Files come from anywhere,
// so every count, coordinate and order in them is checked before use.
#include <cstdint>

#include "engine/core/file_tag.h"

class ItemList;
class CharacterList;
class VolumeMap;

// Versions that changed the header.
inline constexpr std::uint8_t kLevelFileBackgroundFrom = 12; // background id and reserved word
inline constexpr std::uint8_t kLevelFileViewLockFrom = 19;   // the level's view-lock flag and point
inline constexpr std::uint8_t kLevelFileNewest = kTagVersionLevelFile;

// The editor's layer table always covers these layers; the game's covers the stored box's z range.
inline constexpr std::int16_t kEditorLowestZ = 10;
inline constexpr std::int16_t kEditorHighestZ = 210;

// A layer or row record of this one word is an empty layer or row.
inline constexpr std::uint16_t kEmptyRecord = 0xFFFF;

// WriteMap's answers; SaveLevelFile adds kLevelWriteFileFailed.
inline constexpr int kLevelWriteOk = 0;
inline constexpr int kLevelWriteCharacters = 1; // also a header the stream could not take
inline constexpr int kLevelWriteItems = 2;
inline constexpr int kLevelWriteLayers = 3;
inline constexpr int kLevelWriteFileFailed = 4;

// Writes the map with these lists to a temporary file beside path and puts it in place only when it is
// complete, so a failure at any point leaves the old file whole. WriteMap's code, or 4 when the temporary
// file cannot be made or put in place.
int SaveLevelFile(VolumeMap& map, const CharacterList* characters, const ItemList* items, const char* path);

// True when the file starts with a valid tag of the level-file kind, in either byte order.
bool IsLevelFile(const char* path);
