/*
 * Applies payloads of variable-length records to the World. Each Apply method fetches the World
 * once, hands the payload to Walk, and switches on the kind in byte 1 of every record. Character
 * records go out through the installed hooks, whose answers decide what the checksum notes or
 * forgets; volume, skin and item records act on the level's volumes and on syncedItems. Records
 * take effect in payload order, so a skin can only be added once its volume is there.
 */
#include "game/session/world_sync_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "game/session/net_mode.h"
#include "game/session/world_checksum.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/occupancy_grid.h"
#include "game/world/sprite_variant.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"

namespace {

// The decoder and the hooks share this state but not a lifetime: destroying the decoder leaves the
// hooks installed.
struct DecoderState {
    WorldSyncDecoder* decoder = nullptr;
    SyncedCharacterHooks characters;
};
DecoderState g;

// The two item kinds for which SetItemVariant reads byte 19 of a record; for the others it is
// ignored.
constexpr std::uint8_t kItemKindBomb = 15;
constexpr std::uint8_t kItemKindLinked = 16;

bool Simulating() {
    return SimulatingFlag() != 0;
}

// Walks the payload, giving each whole record of a known kind to the visitor.
template <class Visit> int Walk(const std::uint8_t* records, std::uint32_t size, Visit visit) {
    if (records == nullptr) {
        return 0;
    }
    int walked = 0;
    std::uint32_t at = 0;
    // Two bytes must remain because the kind that decides the length sits at offset 1. Since no
    // step goes past size, size - at cannot wrap.
    while (at + 2 <= size) {
        const std::uint32_t length = SyncRecordSize(records[at + 1]);
        // A length of 0 has to stop the walk, or it would stay at the same offset for ever. With
        // size 30, at 20 and length 12, only 10 bytes are left, so the cut record is not visited.
        if (length == 0 || length > size - at) {
            break;
        }
        SyncRecord record;
        // The visitors index a record by fixed offsets, so they work on this copy and not on the
        // payload. The record's array must be at least as large as the longest length
        // SyncRecordSize can answer.
        std::memcpy(record.bytes.data(), records + at, length);
        visit(record);
        at += length;
        // Counts the record even when the visitor changed nothing.
        ++walked;
    }
    return walked;
}

World* PlayWorld() {
    World* world = GetWorld();
    return world != nullptr && world->level != nullptr ? world : nullptr;
}

// A cell from the wire names a place the level grid can hold: the grid grown to it stays within its limit.
bool OnGrid(const Level& level, const CellPoint& cell) {
    if (cell == kUnsetCell) {
        return false;
    }
    // Without a grid, or with one whose box is still unset, the cell alone is the box that gets
    // measured.
    CellPoint a = cell;
    CellPoint b = cell;
    if (level.grid != nullptr && !CellBoxIsUnset(level.grid->a, level.grid->b)) {
        const CellPoint& ga = level.grid->a;
        const CellPoint& gb = level.grid->b;
        // Corner a holds the largest x and z and the smallest y, corner b the reverse. A grid from
        // (10, 0, 10) to (2, 4, 3) with cell (12, 5, 1) grows to (12, 0, 10) and (2, 5, 1).
        a = CellPoint{std::max(ga.x, cell.x), std::min(ga.y, cell.y), std::max(ga.z, cell.z)};
        b = CellPoint{std::min(gb.x, cell.x), std::max(gb.y, cell.y), std::min(gb.z, cell.z)};
    }
    const std::uint64_t bytes = OccupancyBytesFor(a, b);
    // A size of 0 is refused along with one above the limit.
    return bytes > 0 && bytes <= kOccupancyMaxBytes;
}

// A record names the animation; the picture shown is the one the element's image-info table gives for it.
void ReloadImage(ImageElement& element, std::uint32_t animationId) {
    element.animationId = animationId;
    ImageElementRefreshImage(element);
}

// ---- characters ----

void AddCharacter(World& world, const SyncRecord& r) {
    // A Monk record keeps this 3. A player record takes its kind from byte 21 and is dropped
    // unless that is 1 or 2.
    std::uint16_t kind = 3;
    if (r.bytes[1] == kSyncKindPlayer) {
        kind = r.bytes[21];
        if (kind != 1 && kind != 2) {
            return;
        }
    }
    if (g.characters.create == nullptr) {
        return;
    }
    GameObject* character = g.characters.create(world, SyncRecordCell(r), SyncRecordGetU16(r, 8), kind, r.bytes[18]);
    if (character == nullptr) {
        return;
    }
    // Only a character that exists by now is noted, and it is noted whether or not an added hook
    // is installed.
    WorldChecksumNoteCharacter(r);
    if (g.characters.added != nullptr) {
        g.characters.added(world, *character, r);
    }
}

// ---- volumes and skins ----

void AddVolume(World& world, const SyncRecord& r) {
    const CellPoint cell = SyncRecordCell(r);
    if (!OnGrid(*world.level, cell)) {
        return;
    }
    Volume* volume = CreateVolume(SyncRecordGetU16(r, 14), r.bytes[8], SyncRecordGetU32(r, 10));
    if (volume == nullptr) {
        return;
    }
    VolumeSetPosition(*volume, cell);
    VolumeSetShading(*volume, r.bytes[17], r.bytes[16]);
    volume->overlay = r.bytes[18];
    VolumeInvalidate(*volume);
    // An answer of 0 means the map did not take the volume, so it still belongs to this function
    // and is released here.
    if (VolumeMapAddVolume(*world.level, volume) == 0) {
        DeleteVolumeRef(volume);
    }
}

// Rewrites in place what AddVolume set, except the position and the 16-bit value at offset 14,
// which a state record leaves alone.
void StateVolume(World& world, const SyncRecord& r) {
    Volume* volume = FindVolumeAt(*world.level, SyncRecordCell(r));
    if (volume == nullptr) {
        return;
    }
    volume->kind = r.bytes[8];
    volume->volumeFlags = SyncRecordGetU32(r, 10);
    VolumeSetShading(*volume, r.bytes[17], r.bytes[16]);
    volume->overlay = r.bytes[18];
    VolumeInvalidate(*volume);
}

bool SkinSlotValid(const SyncRecord& r) {
    return r.bytes[10] < kVolumeSlots;
}

VolumeSkin* WorldFindVolumeSkin(World& world, const CellPoint& cell, int slot, std::uint8_t key) {
    Volume* volume = FindVolumeAt(*world.level, cell);
    return volume != nullptr ? VolumeFindSkin(*volume, slot, key) : nullptr;
}

// Finds the skin by cell, slot (byte 10) and key (byte 14). The answer is true only when a skin
// was found and updated, which AddSkin uses to choose between updating and creating.
bool StateSkin(World& world, const SyncRecord& r) {
    if (!SkinSlotValid(r)) {
        return false;
    }
    VolumeSkin* skin = WorldFindVolumeSkin(world, SyncRecordCell(r), r.bytes[10], r.bytes[14]);
    if (skin == nullptr) {
        return false;
    }
    const std::uint16_t imageId = SyncRecordGetU16(r, 8);
    // The image is reloaded only for a different id. Frame and flags are written after the reload,
    // so the record's values are the ones that stay.
    if (skin->animationId != imageId) {
        ReloadImage(*skin, imageId);
    }
    skin->imageFrame = r.bytes[11];
    skin->flags = SyncRecordGetU16(r, 12);
    skin->Invalidate();
    return true;
}

void AddSkin(World& world, const SyncRecord& r) {
    // A skin that is already there is updated by this call, so an add record received twice does
    // not make a second one.
    if (!SkinSlotValid(r) || StateSkin(world, r)) {
        return;
    }
    Volume* volume = FindVolumeAt(*world.level, SyncRecordCell(r));
    if (volume == nullptr) {
        return;
    }
    VolumeSkin* skin =
        CreateSkin(static_cast<std::int8_t>(r.bytes[10]), SyncRecordGetU16(r, 8), r.bytes[14], SyncRecordGetU16(r, 12));
    if (skin == nullptr) {
        return;
    }
    VolumeAddSkin(*volume, skin);
    // The new skin is found again by the same cell, slot and key, and takes the frame in byte 11,
    // which CreateSkin was not given.
    StateSkin(world, r);
}

// ---- items ----

// The argument travels as a signed byte: the no-argument value 0xFFFF goes as -1.
std::uint16_t ItemArgument(const SyncRecord& r) {
    // Widening keeps the sign: 0xFF becomes -1 and then 0xFFFF, while 0x05 stays 5.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(r.bytes[9])));
}

bool ItemKindValid(const SyncRecord& r) {
    return r.bytes[8] <= kSyncMaxItemKind;
}

Item* FindSyncedItem(World& world, const SyncRecord& r) {
    if (world.syncedItems == nullptr) {
        return nullptr;
    }
    const CellPoint cell = SyncRecordCell(r);
    // A movable item may stand elsewhere than the record says, so it is matched by kind, argument
    // and tag alone. The others must match the cell as well.
    const bool atNoCell = (r.bytes[14] & kItemMovable) != 0;
    return ItemListFindFirst(*world.syncedItems, atNoCell ? nullptr : &cell, r.bytes[8], ItemArgument(r),
                             SyncRecordGetU16(r, 10));
}

// The casts make sure that the object really has the class its record's kind implies before fields
// of that class are written.
void SetItemVariant(Item& item, const SyncRecord& r) {
    if (r.bytes[8] == kItemKindLinked) {
        if (auto* linked = dynamic_cast<LinkedItem*>(&item)) {
            SpriteVariantSet(*linked, r.bytes[19]);
        }
    } else if (r.bytes[8] == kItemKindBomb) {
        if (auto* bomb = dynamic_cast<Bomb*>(&item)) {
            // A bomb packs two values into byte 19: 0x35 gives reach 3 from the high half and
            // variant 5 from the low half.
            bomb->reach = static_cast<std::uint16_t>(r.bytes[19] >> 4);
            SpriteVariantSet(*bomb, r.bytes[19] & 0x0F);
        }
    }
}

// Every kind keeps the argument it was sent with, so that its later records find it.
Item* WorldCreateSyncedItem(World& world, const CellPoint& cell, std::uint8_t kind, std::uint16_t argument,
                            std::uint16_t tag, std::uint16_t imageId) {
    Item* item = CreateItem(kind, argument);
    if (item == nullptr) {
        return nullptr;
    }
    // Argument, tag and cell are what FindSyncedItem matches on, so they are in place before the
    // item joins the world.
    ItemSetArgument(*item, argument);
    ItemSetTag(*item, tag);
    ItemPlace(*item, cell, imageId, 0);
    // Null when the world does not take the item, so AddItem touches it no further.
    return WorldAddItem(world, item) != 0 ? item : nullptr;
}

void AddItem(World& world, const SyncRecord& r) {
    if (!ItemKindValid(r) || world.syncedItems == nullptr) {
        return;
    }
    const CellPoint cell = SyncRecordCell(r);
    // A movable item may be at no cell, so only the others must name one the grid can hold.
    if ((r.bytes[14] & kItemMovable) == 0 && !OnGrid(*world.level, cell)) {
        return;
    }
    Item* item = WorldCreateSyncedItem(world, cell, r.bytes[8], ItemArgument(r), SyncRecordGetU16(r, 10),
                                       SyncRecordGetU16(r, 12));
    if (item == nullptr) {
        return;
    }
    item->spriteFrame = r.bytes[18];
    SetItemVariant(*item, r);
    item->Invalidate();
}

void RemoveItem(World& world, const SyncRecord& r) {
    if (!ItemKindValid(r)) {
        return;
    }
    Item* item = FindSyncedItem(world, r);
    if (item == nullptr) {
        return;
    }
    // With the exploding flag the bomb goes off first, and it leaves the world only if the remove
    // flag is set too. Without the exploding flag a bomb is removed like any other item.
    if (r.bytes[8] == kItemKindBomb && (r.bytes[14] & kItemExploding) != 0) {
        if (auto* bomb = dynamic_cast<Bomb*>(item)) {
            BombExplode(*bomb);
        }
        if ((r.bytes[14] & kItemRemove) == 0) {
            return;
        }
    }
    item->Invalidate();
    WorldRemoveItemFromWorld(world, item);
}

void StateItem(World& world, const SyncRecord& r) {
    if (!ItemKindValid(r)) {
        return;
    }
    Item* item = FindSyncedItem(world, r);
    if (item == nullptr) {
        return;
    }
    const std::uint16_t imageId = SyncRecordGetU16(r, 12);
    // Setting the animation only when the id differs keeps a repeated state record from starting
    // it again. The frame comes afterwards so that it overrides the one the animation starts with.
    if (item->animationId != imageId) {
        item->SetAnimation(imageId, 0, kAnimForward, 1);
    }
    item->imageFrame = r.bytes[15];
    item->flags = SyncRecordGetU16(r, 16);
    item->spriteFrame = r.bytes[18];
    const CellPoint cell = SyncRecordCell(r);
    // Only an item found at any cell can have moved; a carried one may be at no cell at all.
    if (!(item->cell == cell) && (cell == kUnsetCell || OnGrid(*world.level, cell))) {
        item->SetCell(cell);
        // A new cell can put the item out of order, and the list is sorted only when it did.
        // syncedItems cannot be null here, since FindSyncedItem finds nothing without it.
        const int index = ItemListIndexOf(*world.syncedItems, item);
        if (index >= 0 && ItemListIsOutOfOrder(*world.syncedItems, index)) {
            ItemListSort(*world.syncedItems);
        }
    }
    item->Invalidate();
}

} // namespace

// Replaces the whole set, so a hook left null in the new one is switched off. Each hook is tested
// for null where it is called.
void SetSyncedCharacterHooks(const SyncedCharacterHooks& hooks) {
    g.characters = hooks;
}

const SyncedCharacterHooks& GetSyncedCharacterHooks() {
    return g.characters;
}

int WorldSyncDecoder::ApplyAdd(const std::uint8_t* records, std::uint32_t size) {
    World* world = PlayWorld();
    return Walk(records, size, [&](const SyncRecord& r) {
        // Without a World the records are still walked and counted, so the answer does not tell
        // whether anything was applied.
        if (world == nullptr) {
            return;
        }
        switch (r.bytes[1]) {
        case kSyncKindPlayer:
        case kSyncKindMonk:
            AddCharacter(*world, r);
            break;
        case kSyncKindVolume:
            if (!Simulating()) {
                AddVolume(*world, r);
            }
            break;
        case kSyncKindSkin:
            if (!Simulating()) {
                AddSkin(*world, r);
            }
            break;
        case kSyncKindItem:
            if (!Simulating()) {
                AddItem(*world, r);
            }
            break;
        default:
            break;
        }
    });
}

int WorldSyncDecoder::ApplyRemove(const std::uint8_t* records, std::uint32_t size) {
    World* world = PlayWorld();
    return Walk(records, size, [&](const SyncRecord& r) {
        if (world == nullptr) {
            return;
        }
        // Skins have no case here, so a skin record is walked and changes nothing.
        switch (r.bytes[1]) {
        case kSyncKindPlayer:
        case kSyncKindMonk:
            // The checksum forgets the id in byte 18 only when the hook reports that it removed a
            // character.
            if (g.characters.remove != nullptr && g.characters.remove(*world, r.bytes[18]) != 0) {
                WorldChecksumForgetCharacter(r.bytes[18]);
            }
            break;
        case kSyncKindVolume:
            if (!Simulating()) {
                if (Volume* volume = FindVolumeAt(*world->level, SyncRecordCell(r))) {
                    // Invalidated while the volume is still in the map; the pointer is not used
                    // after the removal.
                    VolumeInvalidate(*volume);
                    VolumeMapRemoveVolumeAt(*world->level, SyncRecordCell(r));
                }
            }
            break;
        case kSyncKindItem:
            if (!Simulating()) {
                RemoveItem(*world, r);
            }
            break;
        default:
            break;
        }
    });
}

int WorldSyncDecoder::ApplyState(const std::uint8_t* records, std::uint32_t size) {
    World* world = PlayWorld();
    // Collects over the whole payload whether some character moved out of order, so that the
    // display list is sorted once after the walk and not once per record.
    bool resort = false;
    const int walked = Walk(records, size, [&](const SyncRecord& r) {
        if (world == nullptr) {
            return;
        }
        switch (r.bytes[1]) {
        case kSyncKindPlayer:
        case kSyncKindMonk:
            if (g.characters.applyState != nullptr) {
                const int applied = g.characters.applyState(*world, r);
                if (applied != 0) {
                    WorldChecksumNoteCharacter(r);
                }
                resort = resort || applied == 2;
            }
            break;
        case kSyncKindVolume:
            // Volume, skin and gold states apply on the simulating side too; only item states are
            // held back there.
            StateVolume(*world, r);
            break;
        case kSyncKindSkin:
            StateSkin(*world, r);
            break;
        case kSyncKindItem:
            if (!Simulating()) {
                StateItem(*world, r);
            }
            break;
        case kSyncKindGold:
            LevelSetGold(*world->level, SyncRecordGetU16(r, 8), SyncRecordGetU16(r, 10));
            break;
        default:
            break;
        }
    });
    if (resort && world != nullptr && g.characters.resortDisplayList != nullptr) {
        g.characters.resortDisplayList(*world);
    }
    return walked;
}

WorldSyncDecoder* GetWorldSyncDecoder() {
    // If the allocation fails the pointer stays null, so callers must test the answer, and the
    // next call tries again.
    if (g.decoder == nullptr) {
        g.decoder = new (std::nothrow) WorldSyncDecoder();
    }
    return g.decoder;
}

void DestroyWorldSyncDecoder() {
    delete g.decoder;
    g.decoder = nullptr;
}
