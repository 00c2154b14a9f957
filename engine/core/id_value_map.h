#pragma once

// A fixed-capacity table from a 16-bit id to a 32-bit value with linear search, for the handful of ids
// of a session's players.
#include <cstdint>
#include <vector>

struct IdValueEntry {
    std::uint16_t id = 0;
    std::uint32_t value = 0;
};

struct IdValueMap {
    std::uint16_t capacity = 0;
    std::uint16_t count = 0;
    std::vector<IdValueEntry> entries; // 0 .. count-1 in use, in the order they were added
};

// With sized non-zero a map of `capacity` entries; otherwise an empty map of capacity 0.
IdValueMap* IdValueMapCreate(int sized, std::uint16_t capacity);
void IdValueMapDestroy(IdValueMap*& map);
IdValueEntry* IdValueMapFind(IdValueMap& map, std::uint16_t id);
// 1, or 0 when the id is new and the map is full.
int IdValueMapSet(IdValueMap& map, std::uint16_t id, std::uint32_t value);
// 0 when absent, the same as an id whose value is 0.
std::uint32_t IdValueMapGet(IdValueMap& map, std::uint16_t id);
void IdValueMapSetAll(IdValueMap& map, std::uint32_t value);
