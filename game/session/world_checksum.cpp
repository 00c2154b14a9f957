#include "game/session/world_checksum.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/session/sync_records.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"

namespace {

// FNV-1a over the bytes of each value, low byte first.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void Add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void Add(const CellPoint& c) {
        Add(std::uint64_t(std::uint16_t(c.x)) | (std::uint64_t(std::uint16_t(c.y)) << 16) |
            (std::uint64_t(std::uint16_t(c.z)) << 32));
    }
};

std::uint64_t CellKey(const CellPoint& c) {
    return std::uint64_t(std::uint16_t(c.x)) | (std::uint64_t(std::uint16_t(c.y)) << 16) |
           (std::uint64_t(std::uint16_t(c.z)) << 32);
}

void AddVolumes(Digest& sum, Level& level) {
    for (Volume* v = VolumeMapFirstVolume(level); v != nullptr; v = VolumeMapNextVolume(level)) {
        sum.Add(v->cell);
        sum.Add(std::uint64_t(v->kind) | (std::uint64_t(v->volumeFlags) << 16) | (std::uint64_t(v->tintIndex) << 32) |
                (std::uint64_t(v->translucency) << 40) | (std::uint64_t(v->overlay) << 48));
        for (int slot = 0; slot < kVolumeSlots; ++slot) {
            for (const VolumeSkin* s : v->skins[slot]) {
                sum.Add(std::uint64_t(slot) | (std::uint64_t(s->key) << 8) | (std::uint64_t(s->imageFrame) << 16) |
                        (std::uint64_t(s->flags) << 24) | (std::uint64_t(s->animationId) << 40));
            }
        }
    }
}

// A client makes its items in the order the records came, so they count in cell order. The players'
// hidden markers are the simulating side's own bookkeeping, moved without a record; an item marked for
// removal is gone for the others already, though the host's list keeps it until a walk passes it. A blast's
// pieces are each side's own too: every side lays them when the bomb goes off (a client from the bomb's
// last record, and without the pieces only the side that runs the world needs) and plays them out on its
// own clock; what they do to volumes, items and characters reaches the others in those objects' records.
void AddItems(Digest& sum, const ItemList* items) {
    std::vector<std::array<std::uint64_t, 2>> keys;
    for (int i = 0; items != nullptr && i < items->count; ++i) {
        const Item* item = items->Get(i);
        if (item->kind == kItemKindHidden || item->kind == kItemKindLinked || (item->itemFlags & kItemRemove) != 0) {
            continue;
        }
        keys.push_back({CellKey(item->cell),
                        item->kind | (std::uint64_t(item->argument) << 16) | (std::uint64_t(ItemGetTag(*item)) << 32)});
    }
    std::sort(keys.begin(), keys.end());
    sum.Add(keys.size());
    for (const auto& k : keys) {
        sum.Add(k[0]);
        sum.Add(k[1]);
    }
}

// The character records this side shares with the others, by the id byte they carry.
struct CharacterNotes {
    std::bitset<256> noted;
    std::array<SyncRecord, 256> records{};
};
CharacterNotes gNotes;

// The characters of the side that runs the world, or the copies a client built from its records, by id,
// each with the last record of it this side shares; one without a record counts as such.
void AddCharacters(Digest& sum, CharacterList* list) {
    std::vector<Character*> characters;
    for (int i = 0; list != nullptr && i < list->count; ++i) {
        if (!CharacterTestFlags(*list->Get(i), kCharacterRemove)) {
            characters.push_back(list->Get(i));
        }
    }
    std::sort(characters.begin(), characters.end(),
              [](const Character* a, const Character* b) { return a->id < b->id; });
    sum.Add(characters.size());
    for (const Character* c : characters) {
        sum.Add(std::uint64_t(c->id) | (std::uint64_t(c->kind) << 16));
        const std::size_t slot = c->id & 0xFF;
        if (!gNotes.noted.test(slot)) {
            sum.Add(~std::uint64_t{0});
            continue;
        }
        const SyncRecord& record = gNotes.records[slot];
        // The repeat count is the sender's bookkeeping.
        for (std::uint32_t at = 1; at < SyncRecordSize(record.bytes[1]); ++at) {
            sum.Add(record.bytes[at]);
        }
    }
}

struct TraceState {
    int enabled = -1; // -1: the environment not read yet
    bool any = false; // a line written: its key and value
    std::uint32_t key = 0;
    std::uint64_t sum = 0;
    bool held = false; // a client's line waiting for the next step
    std::uint32_t heldKey = 0;
    std::uint64_t heldSum = 0;
};
TraceState gTrace;

bool TraceOn() {
    if (gTrace.enabled < 0) {
        gTrace.enabled = std::getenv("GP2_WORLD_TRACE") != nullptr ? 1 : 0;
    }
    const World* world = GetWorld();
    return gTrace.enabled != 0 && world != nullptr && world->level != nullptr;
}

bool IsNew(std::uint32_t key, std::uint64_t sum) {
    return !gTrace.any || key != gTrace.key || sum != gTrace.sum;
}

void WriteLine(std::uint32_t key, std::uint64_t sum) {
    gTrace.any = true;
    gTrace.key = key;
    gTrace.sum = sum;
    std::printf("world %u %016llx\n", static_cast<unsigned>(key), static_cast<unsigned long long>(sum));
    std::fflush(stdout);
}

} // namespace

std::uint64_t WorldChecksum(World& world) {
    if (world.level == nullptr) {
        return 0;
    }
    Digest sum;
    AddVolumes(sum, *world.level);
    AddItems(sum, world.items);
    AddCharacters(sum, world.syncedActors != nullptr ? world.syncedActors : world.actors);
    sum.Add(world.level->totalGold | (std::uint64_t(world.level->remainingGold) << 16));
    return sum.h;
}

void WorldChecksumNoteCharacter(const SyncRecord& record) {
    if (record.bytes[1] == kSyncKindPlayer || record.bytes[1] == kSyncKindMonk) {
        gNotes.noted.set(record.bytes[18]);
        gNotes.records[record.bytes[18]] = record;
    }
}

void WorldChecksumForgetCharacter(std::uint16_t id) {
    gNotes.noted.reset(id & 0xFF);
}

void WorldChecksumForgetCharacters() {
    gNotes.noted.reset();
}

void TraceHostWorld(std::uint32_t lastBundleSent) {
    if (!TraceOn()) {
        return;
    }
    const std::uint64_t sum = WorldChecksum(*GetWorld());
    if (IsNew(lastBundleSent, sum)) {
        WriteLine(lastBundleSent, sum);
    }
}

void TraceClientWorld(std::uint32_t highestApplied, std::uint32_t lowestApplied) {
    if (!TraceOn()) {
        return;
    }
    if (gTrace.held) {
        gTrace.held = false;
        if (lowestApplied == 0 || lowestApplied >= gTrace.heldKey) {
            WriteLine(gTrace.heldKey, gTrace.heldSum);
        }
    }
    const std::uint64_t sum = WorldChecksum(*GetWorld());
    if (IsNew(highestApplied, sum)) {
        gTrace.held = true;
        gTrace.heldKey = highestApplied;
        gTrace.heldSum = sum;
    }
}

void WorldChecksumTraceReset() {
    gTrace = TraceState{};
    WorldChecksumForgetCharacters();
}
