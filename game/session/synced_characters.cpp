/*
 * Turns the host's character records into changes to the display list of a client's World. The
 * decoder reaches the functions through the hooks set at the end: create and added for a new
 * character, remove, applyState, and resortDisplayList once drawing order is broken. Each of them
 * finds its character by id in syncedActors and does nothing when the World has no such list.
 */
#include "game/session/synced_characters.h"

#include "game/session/game_view.h"
#include "game/session/sync_records.h"
#include "game/session/world_sync_decoder.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

namespace {

constexpr std::uint8_t kStatusRefreshesLook = 0x02;
constexpr std::uint16_t kImageShifted = 0x04;

Character* Displayed(World& world, std::uint16_t id) {
    return world.syncedActors != nullptr ? CharacterListFindById(*world.syncedActors, id) : nullptr;
}

CellPoint Cell(const SyncRecord& r, std::size_t at) {
    return {static_cast<std::int16_t>(SyncRecordGetU16(r, at)), static_cast<std::int16_t>(SyncRecordGetU16(r, at + 2)),
            static_cast<std::int16_t>(SyncRecordGetU16(r, at + 4))};
}

// A character already on display under this id is returned as it is, so adding the same id twice
// makes no second copy.
GameObject* Create(World& world, const CellPoint& cell, std::uint16_t imageId, std::uint16_t kind, std::uint16_t id) {
    if (Character* there = Displayed(world, id)) {
        return there;
    }
    return world.syncedActors != nullptr
               ? WorldCreateSyncedCharacter(world, cell, imageId, static_cast<std::uint8_t>(kind), id)
               : nullptr;
}

void Added(World&, GameObject& object, const SyncRecord& r) {
    auto& character = static_cast<Character&>(object);
    SpriteVariantSet(character, static_cast<std::int8_t>(r.bytes[20]));
    character.drawOrder = r.bytes[19];
    if (GameViewIsFollowing(character.id)) {
        GameViewTrack(1);
    }
    character.Invalidate();
}

int Remove(World& world, std::uint16_t id) {
    Character* character = Displayed(world, id);
    if (character == nullptr) {
        return 0;
    }
    // Must come before the removal, while the character still exists to mark its place for
    // redrawing.
    character->Invalidate();
    return CharacterListRemoveCharacter(*world.syncedActors, character) ? 1 : 0;
}

// Reads bytes 22 to 33, which only the 34-byte player record has; a Monk's record ends at byte 21.
void ApplyPlayerFields(Player& player, const SyncRecord& r) {
    CharacterSetGold(player, SyncRecordGetU16(r, 22));
    PlayerSetItemCounts(player, &r.bytes[24], 1);
    PlayerSelectSlot(player, r.bytes[30], 1);
    PlayerSetLives(player, r.bytes[31], 1);
    PlayerSetCarriedKind(player, r.bytes[32], 1);
    PlayerSetCarriedCount(player, r.bytes[33], 1);
}

// Answers 0 if the character is not on display, 1 if it was updated, and 2 if its move also put it
// out of drawing order in the list.
int ApplyState(World& world, const SyncRecord& r) {
    Character* character = Displayed(world, r.bytes[18]);
    if (character == nullptr) {
        return 0;
    }
    // Called here for the old look and place, and again at the end for the new ones.
    character->Invalidate();
    Player* player = PlayerOf(character);
    // Read before the flags are set: the XOR below needs both values. From 0x02 to 0x00 it gives
    // 0x02, and a player's variant and image are then set again even if the record repeats them.
    const std::uint8_t oldStatus = character->statusFlags;
    CharacterSetStatusFlags(*character, r.bytes[21], 1);
    const bool refresh = player != nullptr && ((oldStatus ^ character->statusFlags) & kStatusRefreshesLook) != 0;
    const auto variant = static_cast<std::int8_t>(r.bytes[20]);
    if (refresh || character->GetSpriteVariant() != r.bytes[20]) {
        SpriteVariantSet(*character, variant);
    }
    const std::uint16_t imageId = SyncRecordGetU16(r, 8);
    if (refresh || character->animationId != imageId) {
        character->animationId = imageId;
        character->RefreshImage();
    }
    character->imageFrame = r.bytes[10];
    // Only the low byte comes from the record: 0x1234 with a record byte of 0x56 becomes 0x1256.
    character->flags = static_cast<std::uint16_t>((character->flags & 0xFF00) | r.bytes[11]);
    character->drawOrder = r.bytes[19];
    int result = 1;
    const CellPoint cell = SyncRecordCell(r);
    if (!(cell == character->position)) {
        CharacterSetPosition(*character, cell);
        SoundEmitterMoveTo(*character, cell);
        // The order is checked only after a move and after the new position is set, since the
        // check is about where the character now stands.
        const int index = CharacterListIndexOf(*world.syncedActors, character);
        if (index >= 0 && CharacterListIsOutOfOrder(*world.syncedActors, index, *character)) {
            result = 2;
        }
    }
    if (player != nullptr) {
        ApplyPlayerFields(*player, r);
    }
    // The draw cell in bytes 12 to 17 is separate from the position in bytes 2 to 7, and is set
    // even if the character did not move.
    CharacterSetDrawCell(*character, Cell(r, 12), (r.bytes[11] & kImageShifted) != 0 ? 1 : 0);
    character->Invalidate();
    return result;
}

} // namespace

void InstallSyncedCharacters() {
    SyncedCharacterHooks h;
    h.create = Create;
    h.added = Added;
    h.remove = Remove;
    h.applyState = ApplyState;
    h.resortDisplayList = [](World& world) {
        if (world.syncedActors != nullptr) {
            CharacterListSortForDraw(*world.syncedActors);
        }
    };
    SetSyncedCharacterHooks(h);
}
