#pragma once

// Where a character's next step ends: the step kinds of a movement class and a direction, the edge test,
// and the players' landing marker. The movement tests themselves are Character's virtual operations.
#include <cstdint>

#include "game/world/character.h"

// Step kinds.
inline constexpr std::uint16_t kStepNone = 0;
inline constexpr std::uint16_t kStepEdgePlusX = 1;  // over a volume edge toward +x
inline constexpr std::uint16_t kStepEdgeMinusY = 2; // over a volume edge toward -y
inline constexpr std::uint16_t kStepSupported = 4;
inline constexpr std::uint16_t kStepIntoKind4 = 8;
inline constexpr std::uint16_t kStepUnsupported = 16; // the character will fall
inline constexpr std::uint16_t kStepBlocked = 256;
inline constexpr std::uint16_t kStepFallAtBottom = 288;

// The kind of the step from `from` for the movement class and a direction index (0-3 a direction, 5 down
// a ladder); `to` is the destination, or `from` for kinds of 256 and more.
std::uint16_t CharacterStepTarget(Character& character, const CellPoint& from, std::uint16_t movementClass,
                                  int directionIndex, CellPoint& to);
// True when the volume one layer below the neighbour in that direction is open; otherwise CanClimb.
bool CharacterEdgeTest(Character& character, const CellPoint& cell, std::uint8_t directionBits);
// Keeps the marker on the cell where a fall would end; true when the marker changed.
bool UpdateLandingMarker(Character& character);
