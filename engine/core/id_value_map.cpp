/*
 * Stores pairs in the first `count` slots of a vector sized once at creation; reads and single
 * writes go through the same linear search. Nothing here removes an entry, so each pair keeps its
 * slot until the map is destroyed.
 */
#include "engine/core/id_value_map.h"

IdValueMap* IdValueMapCreate(int sized, std::uint16_t capacity) {
    auto* map = new IdValueMap;
    if (sized != 0) {
        map->capacity = capacity;
        // Sized up front and not grown later, so a pointer from IdValueMapFind stays valid while
        // the map lives.
        map->entries.resize(capacity);
    }
    return map;
}

void IdValueMapDestroy(IdValueMap*& map) {
    delete map;
    map = nullptr;
}

IdValueEntry* IdValueMapFind(IdValueMap& map, std::uint16_t id) {
    for (std::uint16_t i = 0; i < map.count; ++i) {
        if (map.entries[i].id == id) {
            return &map.entries[i];
        }
    }
    return nullptr;
}

int IdValueMapSet(IdValueMap& map, std::uint16_t id, std::uint32_t value) {
    if (IdValueEntry* entry = IdValueMapFind(map, id)) {
        entry->value = value;
        return 1;
    }
    if (map.count >= map.capacity) {
        return 0;
    }
    map.entries[map.count] = {id, value};
    ++map.count;
    return 1;
}

std::uint32_t IdValueMapGet(IdValueMap& map, std::uint16_t id) {
    const IdValueEntry* entry = IdValueMapFind(map, id);
    return entry != nullptr ? entry->value : 0;
}

void IdValueMapSetAll(IdValueMap& map, std::uint32_t value) {
    for (std::uint16_t i = 0; i < map.count; ++i) {
        map.entries[i].value = value;
    }
}
