/*
 * Adds, makes, removes and looks up characters in two separate lists, the actors and the synced
 * actors, so an id found in one is not searched for in the other. Both create functions go through
 * Build and then CharacterPlace, and only after that does the character enter its list. A failed
 * insert deletes the character, so the caller is left with nothing to free. The lookups answer
 * null or 0 when the World has no such list.
 */
#include "game/world/world_characters.h"

#include <algorithm>

#include "game/world/item.h"
#include "game/world/object_factory.h"
#include "game/world/world_hooks.h"

namespace {

constexpr std::uint16_t kMarkerItemKind = 0;

// The category is checked before the downcast because CreateCharacter returns a plain GameObject;
// an object of another category is deleted here and reported as null.
Character* Build(std::uint8_t kind) {
    GameObject* object = CreateCharacter(kind);
    if (object != nullptr && object->Category() != kCategoryCharacter) {
        delete object;
        return nullptr;
    }
    return static_cast<Character*>(object);
}

} // namespace

// Takes ownership in either outcome: after a 0 the pointer must not be used again.
int WorldAddCharacter(World& world, Character* character) {
    if (character == nullptr) {
        return 0;
    }
    if (world.actors == nullptr || world.actors->Insert(character) == 0) {
        delete character;
        return 0;
    }
    character->SetPlaced(1);
    if (CharacterIsMonk(*character)) {
        GetCharacterRules().monkLook(*character);
    }
    // Only the low byte of the id counts: id 300 gives 44, the same as id 44. The id must
    // therefore be set before the character is added.
    character->drawOrder = static_cast<std::uint8_t>(character->id & 0xFF);
    character->QueueNetState(0, 0);
    return 1;
}

Character* WorldCreateCharacter(World& world, const CellPoint& cell, std::uint32_t animation, std::uint8_t kind,
                                std::uint16_t id) {
    Character* character = Build(kind);
    if (character == nullptr) {
        return nullptr;
    }
    if (CharacterIsPlayer(*character)) {
        const CellPoint above = CellStepped(cell, kDirUp);
        CharacterSetMarker(*character, WorldCreateItem(world, above, kMarkerItemKind, kItemNoArgument, id, 0, 0));
    }
    CharacterPlace(*character, cell, animation, id);
    return WorldAddCharacter(world, character) != 0 ? character : nullptr;
}

Character* WorldCreateSyncedCharacter(World& world, const CellPoint& cell, std::uint32_t animation, std::uint8_t kind,
                                      std::uint16_t id) {
    Character* character = Build(kind);
    if (character == nullptr) {
        return nullptr;
    }
    // Set before the character is placed or listed, so both steps already see the flag.
    GameObjectSetNoNetwork(*character, 1);
    CharacterPlace(*character, cell, animation, id);
    if (world.syncedActors == nullptr || world.syncedActors->Insert(character) == 0) {
        delete character;
        return nullptr;
    }
    return character;
}

bool WorldRemoveCharacter(World& world, std::uint16_t id) {
    Character* character = WorldFindCharacter(world, id);
    if (character == nullptr) {
        return false;
    }
    // Invalidate and the queued state need the living character, so both come before the list
    // removal; only the simulating side queues the state.
    character->Invalidate();
    if (GetWorldHooks().simulating() != 0) {
        character->QueueNetState(1, 0);
    }
    return CharacterListRemoveCharacter(*world.actors, character);
}

Character* WorldFindSyncedCharacter(World& world, std::uint16_t id) {
    return world.syncedActors != nullptr ? CharacterListFindById(*world.syncedActors, id) : nullptr;
}

Character* WorldFindCharacterAt(World& world, const CellPoint& cell) {
    return world.actors != nullptr ? CharacterListFindAt(*world.actors, cell) : nullptr;
}

Character* WorldFindCharacterOfKindAt(World& world, const CellPoint& cell, std::uint8_t kind) {
    return world.actors != nullptr ? CharacterListFindKindAt(*world.actors, cell, kind) : nullptr;
}

int WorldCountCharactersOfKind(World& world, std::uint8_t kind) {
    return world.actors != nullptr ? CharacterListCountKind(*world.actors, kind) : 0;
}

void WorldForEachCharacterInBox(World& world, const CellPoint& a, const CellPoint& b, CharacterVisit visit,
                                void* context) {
    if (world.actors == nullptr) {
        return;
    }
    // Corner A is the box's first cell in list order: the largest x and z, the smallest y.
    const CellPoint first{std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z)};
    // Corners (2,5,7) and (6,1,3) give first (6,1,7) and last (2,5,3).
    const CellPoint last{std::min(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z)};
    CharacterListWalkBox(*world.actors, first, last, visit, context);
}
