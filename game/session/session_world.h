#pragma once

// Fills what the session's game core, events and roster ask of the World and its level sets, and what the
// World asks of the roster and the player table.
#include <cstdint>

class Player;

void InstallSessionWorld();

// The player character with the id as this side shows it: the one it steps, or on a client the one built
// from the host's records; null when there is none.
Player* SessionFindPlayerCharacter(std::uint16_t id);
