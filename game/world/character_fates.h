#pragma once

// The rules by which characters die, catch or crush each other, take and use items and gain or lose
// lives, run inside the character step on the side that simulates. A rule answers the state the caller
// starts (0 for none); a state it imposes on another character is queued on that one and played at once.
#include <cstdint>

#include "game/world/cell_point.h"

class Character;
class CharacterList;
struct PlayerControlMap;

// Meetings.
inline constexpr std::uint16_t kMeetMonkStepped = 1;
inline constexpr std::uint16_t kMeetPlayerStepped = 2;
std::uint32_t MonkMeetsPlayer(Character& monk, Character& player, std::uint16_t mode);
bool CharactersOverlap(Character& a, Character& b);
std::uint32_t CharacterReleasedState(Character& character, Character* other);
void ResolveMeetings(CharacterList& list);
// The first character the Monk meets, null for none: sameCell is set when the other shares the Monk's cell
// (or swapped cells with it), leaving when an unchecked Monk has just left it.
Character* FindMeeting(Character& monk, CharacterList& list, bool& sameCell, bool& leaving);

// The rules behind the idle and move states.
std::uint32_t CharacterMeetingRule(Character& character);
std::uint32_t CharacterBuriedRule(Character& character);
std::uint32_t CharacterLeftGameRule(Character& character);
std::uint32_t CharacterLandingRule(Character& player, Character& monk);
std::uint32_t CharacterHoleRules(Character& character, const CellPoint& target);
std::uint32_t CharacterTouchItems(Character& character, const CellPoint& cell);

// A player's item actions.
std::uint32_t PlayerUseCarriedItem(Character& player);
std::uint32_t PlayerExchangeCarriedItem(Character& player);
std::uint32_t PlayerPlaceBomb(Character& player);
std::uint32_t PlayerSelfDestruct(Character& player);
// True when the volume ahead held a path skin and was triggered.
bool PlayerTriggerVolumeAhead(Character& player);
// The player's live bombs explode; true when any did.
bool PlayerExplodeBombs(Character& player);

// Lives.
void GiveLives(Character& character, int count);
void GiveLivesToAllPlayers(int count);
void SetAllPlayersLives(std::uint8_t count);
std::uint16_t TotalPlayerLives();
std::uint16_t CountLivingPlayers(std::uint16_t* firstId);

// The end of a death and the level-completed command of an animation.
std::uint32_t CharacterDeathEnd(Character& character);
void CharacterLevelCompleted(Character& character);

// Every character of the World's actors, once per play step.
void CharacterStep(const PlayerControlMap* controlMap);
// Takes the character out of the World's actors and deletes it; its bombs, blast items and items in use
// forget it, and its landing marker goes.
void RemoveCharacter(Character& character);
