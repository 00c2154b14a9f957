/*
 * Turns one mode number into two role flags at the moment it is set, so code that asks for a role
 * compares no modes.
 */
#include "game/session/net_mode.h"

namespace {

std::uint16_t gMode = 1;
std::uint16_t gSimulating = 1;
std::uint16_t gDisplay = 1;

} // namespace

void NetSetMode(std::uint16_t mode) {
    gMode = mode;
    gSimulating = (mode == 1 || mode == 3 || mode == 4) ? 1 : 0;
    gDisplay = (mode == 1 || mode == 2 || mode == 4) ? 1 : 0;
}

std::uint16_t NetGetMode() {
    return gMode;
}

std::uint16_t SimulatingFlag() {
    return gSimulating;
}

std::uint16_t DisplayFlag() {
    return gDisplay;
}
