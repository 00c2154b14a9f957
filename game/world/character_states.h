#pragma once

// Tests of a character's state by family, as the behaviour rules read them: the plain families (below
// 5000) on the resolved state, so a running transition counts as the state it leads to; the transition
// ids and the bar families 516-518 and 520-522 on the current animation id itself. Each takes a state id,
// 0 for the current one. Also the cells and lookups the rules share.
#include <cstdint>

#include "game/world/cell_point.h"

class Character;
class CharacterList;
class Volume;

bool CharacterStateIn(Character& character, std::uint32_t id, std::uint32_t first, std::uint32_t last);
// On the id itself, not resolved.
bool CharacterAnimationIn(Character& character, std::uint32_t id, std::uint32_t first, std::uint32_t last);

bool CharacterStateIs800(Character& character, std::uint32_t id = 0);
bool CharacterStateIs805(Character& character, std::uint32_t id = 0);
bool CharacterStateIn100To199(Character& character, std::uint32_t id = 0); // running
bool CharacterStateIn200To299(Character& character, std::uint32_t id = 0); // a refused step
bool CharacterStateIn300To399(Character& character, std::uint32_t id = 0); // falling
bool CharacterStateIn400To403(Character& character, std::uint32_t id = 0); // on a ladder
bool CharacterStateIn404To407(Character& character, std::uint32_t id = 0); // moving on a ladder
bool CharacterStateIn400To499(Character& character, std::uint32_t id = 0);
bool CharacterStateIn500To502(Character& character, std::uint32_t id = 0);   // hanging still
bool CharacterStateIn504To506(Character& character, std::uint32_t id = 0);   // hanging and moving
bool CharacterStateIn508To514(Character& character, std::uint32_t id = 0);   // turning on a bar
bool CharacterStateIn516To518(Character& character, std::uint32_t id = 0);   // on the id
bool CharacterStateIn520To522(Character& character, std::uint32_t id = 0);   // on the id
bool CharacterStateIn700To799(Character& character, std::uint32_t id = 0);   // dying
bool CharacterStateIn900To903(Character& character, std::uint32_t id = 0);   // leaving
bool CharacterStateIn1000To1099(Character& character, std::uint32_t id = 0); // standing
bool CharacterStateIn1300To1399(Character& character, std::uint32_t id = 0);
bool CharacterStateIn1504To1507(Character& character, std::uint32_t id = 0); // in a hole
bool CharacterStateIn1508To1511(Character& character, std::uint32_t id = 0); // held in a hole
bool CharacterStateIn1508To1515(Character& character, std::uint32_t id = 0);
bool CharacterStateIn5524To5535(Character& character, std::uint32_t id = 0); // on the id
// 400-403 or 5524-5535.
bool CharacterOnLadder(Character& character);
// 500-502, 504-506, 516-518 or 520-522.
bool CharacterHanging(Character& character);

// The World's actors; null without a World.
CharacterList* RuleActors();
// The first character of the kind (0: any) in the cell, in list order; null for none.
Character* RuleCharacterAt(const CellPoint& cell, std::uint8_t kind);
Character* RuleCharacterById(std::uint16_t id);
bool RuleIsActor(const Character* character);
// The volume of the World's level at the cell; null for none.
Volume* RuleVolumeAt(const CellPoint& cell);
CellPoint CellAbove(const CellPoint& cell);
CellPoint CellBelow(const CellPoint& cell);
// Queued on the character and played in one update, as a state one character imposes on another.
void ImposeState(Character& character, std::uint32_t state);
bool RuleNetworkGame();
bool RuleVersusGame();
// The name of a player's roster entry; "" when it has none.
const char* RulePlayerName(const Character& player);
