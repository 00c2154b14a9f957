#pragma once

// Every side that shows the world applies the received state records to its World: message 600 creates
// or updates objects, 601 removes them, 602 changes their state. The simulating side made its volumes,
// skins and items itself and skips those records where applying them again would double them; the
// characters every side draws are the synced copies, so their records apply everywhere; each character record
// applied is noted for the World checksum.
#include <cstdint>

#include "game/session/sync_records.h"

class GameObject;
struct World;

// What the decoder asks of the characters, installed by their part; until then character records are
// walked and change nothing.
struct SyncedCharacterHooks {
    // Creates the synced character with the id in the display list, or answers the one there (null when
    // none can be made). Character kind: 1 or 2 a player character, 3 a Monk.
    GameObject* (*create)(World& world, const CellPoint& cell, std::uint16_t imageId, std::uint16_t kind,
                          std::uint16_t id) = nullptr;
    // A created character takes its sprite variant and draw-order byte, the view follows it when it
    // should, and it is invalidated.
    void (*added)(World& world, GameObject& character, const SyncRecord& record) = nullptr;
    // The character with the id is invalidated, taken from the display list and deleted; 0 when absent.
    int (*remove)(World& world, std::uint16_t id) = nullptr;
    // A state record applied to the character with the id: 0 absent, 1 applied, 2 applied and moved so
    // that the display list is out of order.
    int (*applyState)(World& world, const SyncRecord& record) = nullptr;
    void (*resortDisplayList)(World& world) = nullptr;
};
void SetSyncedCharacterHooks(const SyncedCharacterHooks& hooks);
const SyncedCharacterHooks& GetSyncedCharacterHooks();

class WorldSyncDecoder {
public:
    WorldSyncDecoder() = default;
    WorldSyncDecoder(const WorldSyncDecoder&) = delete;
    WorldSyncDecoder& operator=(const WorldSyncDecoder&) = delete;
    virtual ~WorldSyncDecoder() = default;

    // Each walks the payload record by record and answers the records walked. A record of an unknown kind
    // or one cut short by the payload's end ends the walk; nothing applies without a World and a level.
    int ApplyAdd(const std::uint8_t* records, std::uint32_t size);
    int ApplyRemove(const std::uint8_t* records, std::uint32_t size);
    int ApplyState(const std::uint8_t* records, std::uint32_t size);
};

WorldSyncDecoder* GetWorldSyncDecoder();
void DestroyWorldSyncDecoder();

// Highest item kind a record may name.
inline constexpr std::uint8_t kSyncMaxItemKind = 20;
