/*
 * Answers the questions the behaviour rules ask about a character and its surroundings, and holds
 * no state of its own. The family tests narrow down to two range checks, one on the resolved state
 * and one on the raw animation id, and the ladder and hanging tests combine several families. The
 * lookups start from the current World on every call, so they follow a change of world or level
 * and answer null, false or an empty name when there is none. ImposeState is the one function here
 * that sets out to change a character.
 */
#include "game/world/character_states.h"

#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/volume.h"
#include "game/world/world.h"

// Both ends of the range belong to it: with 400 to 403, a resolved 403 passes and 404 fails. The
// id goes to the resolver unchanged, 0 included.
bool CharacterStateIn(Character& character, std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    const std::uint32_t s = CharacterResolveState(character, id, 1);
    return s >= first && s <= last;
}

// Zero is replaced by the running animation here because no resolver is involved. A transition id
// such as 5524 is therefore compared as itself and not as the state it leads to.
bool CharacterAnimationIn(Character& character, std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    const std::uint32_t s = id == 0 ? character.animationId : id;
    return s >= first && s <= last;
}

bool CharacterStateIs800(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 800, 800);
}
bool CharacterStateIs805(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 805, 805);
}
bool CharacterStateIn100To199(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 100, 199);
}
bool CharacterStateIn200To299(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 200, 299);
}
bool CharacterStateIn300To399(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 300, 399);
}
bool CharacterStateIn400To403(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 400, 403);
}
bool CharacterStateIn404To407(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 404, 407);
}
bool CharacterStateIn400To499(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 400, 499);
}
bool CharacterStateIn500To502(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 500, 502);
}
bool CharacterStateIn504To506(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 504, 506);
}
bool CharacterStateIn508To514(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 508, 514);
}
// Tested on the raw id, unlike the neighbouring 500 families; going through CharacterStateIn would
// compare the resolved state instead.
bool CharacterStateIn516To518(Character& c, std::uint32_t id) {
    return CharacterAnimationIn(c, id, 516, 518);
}
bool CharacterStateIn520To522(Character& c, std::uint32_t id) {
    return CharacterAnimationIn(c, id, 520, 522);
}
bool CharacterStateIn700To799(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 700, 799);
}
bool CharacterStateIn900To903(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 900, 903);
}
bool CharacterStateIn1000To1099(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 1000, 1099);
}
bool CharacterStateIn1300To1399(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 1300, 1399);
}
bool CharacterStateIn1504To1507(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 1504, 1507);
}
bool CharacterStateIn1508To1511(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 1508, 1511);
}
bool CharacterStateIn1508To1515(Character& c, std::uint32_t id) {
    return CharacterStateIn(c, id, 1508, 1515);
}
bool CharacterStateIn5524To5535(Character& c, std::uint32_t id) {
    return CharacterAnimationIn(c, id, 5524, 5535);
}

// Moving on a ladder, 404 to 407, doesn't count unless the running animation is itself one of 5524
// to 5535.
bool CharacterOnLadder(Character& c) {
    return CharacterStateIn400To403(c) || CharacterStateIn5524To5535(c);
}

// Turning on a bar, 508 to 514, is left out, so a caller that wants it included must test it
// separately.
bool CharacterHanging(Character& c) {
    return CharacterStateIn500To502(c) || CharacterStateIn504To506(c) || CharacterStateIn516To518(c) ||
           CharacterStateIn520To522(c);
}

CharacterList* RuleActors() {
    World* world = GetWorld();
    return world != nullptr ? world->actors : nullptr;
}

Character* RuleCharacterAt(const CellPoint& cell, std::uint8_t kind) {
    CharacterList* actors = RuleActors();
    if (actors == nullptr) {
        return nullptr;
    }
    // Empty list entries are skipped, and the position must match in x, y and z before the kind
    // matters.
    for (int i = 0; i < actors->count; ++i) {
        Character* c = actors->Get(i);
        if (c != nullptr && c->position == cell && (kind == 0 || c->kind == kind)) {
            return c;
        }
    }
    return nullptr;
}

Character* RuleCharacterById(std::uint16_t id) {
    CharacterList* actors = RuleActors();
    // The no-id value is turned away before the search, so it can't match an entry that carries
    // it.
    return actors != nullptr && id != kCharacterNoId ? CharacterListFindById(*actors, id) : nullptr;
}

bool RuleIsActor(const Character* character) {
    CharacterList* actors = RuleActors();
    // Index 0 is a valid member, hence the comparison with >= 0.
    return actors != nullptr && character != nullptr && CharacterListIndexOf(*actors, character) >= 0;
}

Volume* RuleVolumeAt(const CellPoint& cell) {
    World* world = GetWorld();
    return world != nullptr && world->level != nullptr ? FindVolumeAt(*world->level, cell) : nullptr;
}

CellPoint CellAbove(const CellPoint& cell) {
    // Height grows downwards: the cell above z 5 is z 4. The subtraction yields an int, so the
    // cast is needed inside the braces, where narrowing is an error.
    return {cell.x, cell.y, static_cast<std::int16_t>(cell.z - 1)};
}

CellPoint CellBelow(const CellPoint& cell) {
    return {cell.x, cell.y, static_cast<std::int16_t>(cell.z + 1)};
}

void ImposeState(Character& character, std::uint32_t state) {
    // The order matters: the update can only take up a state that is already queued.
    character.QueueAnimation(state, 0);
    character.Update(0);
}

bool RuleNetworkGame() {
    // The hook is called without a check, so the roster hooks must be in place before a rule asks.
    return GetWorldRosterHooks().networkGame();
}

bool RuleVersusGame() {
    return GetWorldRosterHooks().versusGame();
}

const char* RulePlayerName(const Character& player) {
    World* world = GetWorld();
    if (world != nullptr) {
        for (const WorldPlayer* entry : world->players) {
            // The entry is matched by its number, but the name is fetched by its slot; the two
            // aren't interchangeable. The first match ends the search even when its name is null.
            if (entry != nullptr && entry->number == player.id) {
                const char* name = GetWorldRosterHooks().playerName(entry->slot);
                return name != nullptr ? name : "";
            }
        }
    }
    return "";
}
