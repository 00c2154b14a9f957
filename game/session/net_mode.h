#pragma once

// NetMode and its two role flags: whether this side runs the world (simulates) and whether it shows
// it. Mode 1 is single play.
#include <cstdint>

// Simulating for modes 1, 3 and 4; display for 1, 2 and 4; neither for any other mode.
void NetSetMode(std::uint16_t mode);
std::uint16_t NetGetMode();
std::uint16_t SimulatingFlag();
std::uint16_t DisplayFlag();
