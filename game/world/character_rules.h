#pragma once

// The rule book that turns a character's action mask and surroundings into its next state: entering
// the level, directions, idling, ladders, bars, holes, ledges, the volume actions and the item actions.
// A rule answers a state id or 0 for no change; the character starts a non-zero answer itself.
#include <cstdint>

#include "game/world/cell_point.h"

class Character;

// Action bits of the mask.
inline constexpr std::uint32_t kActionPlusX = 1u << 0;
inline constexpr std::uint32_t kActionMinusY = 1u << 1;
inline constexpr std::uint32_t kActionPlusY = 1u << 2;
inline constexpr std::uint32_t kActionMinusX = 1u << 3;
inline constexpr std::uint32_t kActionIdle = 1u << 4;
inline constexpr std::uint32_t kActionLadderDrop = 1u << 5;
inline constexpr std::uint32_t kActionVolumeAhead = 1u << 6;
inline constexpr std::uint32_t kActionBomb = 1u << 7;
inline constexpr std::uint32_t kActionExchange = 1u << 8;
inline constexpr std::uint32_t kActionUse = 1u << 10;
inline constexpr std::uint32_t kActionSelfDestruct = 1u << 11;
inline constexpr std::uint32_t kActionVolumePlusX = 1u << 13;
inline constexpr std::uint32_t kActionVolumeMinusY = 1u << 14;
inline constexpr std::uint32_t kActionVolumePlusY = 1u << 15;
inline constexpr std::uint32_t kActionVolumeMinusX = 1u << 16;
inline constexpr std::uint32_t kActionSlot1 = 1u << 17;
inline constexpr std::uint32_t kActionNextSlot = 1u << 23;
inline constexpr std::uint32_t kActionResetLevel = 1u << 24;
inline constexpr std::uint32_t kActionsVolume = kActionVolumeAhead | (0xFu << 13);

// Status flags the rules read.
inline constexpr std::uint8_t kStatusAlternateForm = 2;
inline constexpr std::uint8_t kStatusItem18 = 4;
inline constexpr std::uint8_t kStatusItem19 = 8;
inline constexpr std::uint8_t kStatusNoLives = 32;
inline constexpr std::uint8_t kStatusInRefill = 64;

std::uint32_t CharacterBehaviourStep(Character& character, std::uint32_t actionMask);
std::uint32_t CharacterDirectionAction(Character& character, std::uint16_t d);
std::uint32_t CharacterIdleAction(Character& character);
std::uint32_t CharacterVolumeAction(Character& character, std::uint16_t facing, std::uint32_t actionMask);
std::uint32_t CharacterLadderDropAction(Character& character);
std::uint32_t CharacterLeaveEntryState(Character& character);
std::uint32_t CharacterStateForMove(Character& character, std::uint8_t directionBits);
std::uint32_t CharacterStateWhenIdle(Character& character);
// The ladder rule for the current facing (a ladder animation's command event).
std::uint32_t CharacterLadderCommand(Character& character);
// The ledge rule for a target cell, shared with the cell rule.
std::uint32_t CharacterLedgeRule(Character& character, const CellPoint& target);

// Installs the rules into the characters, the area effects into the items and volumes, and the character
// step into the world step.
void InstallCharacterBehaviour();
