#pragma once

// Fills what the session's game core, events and roster ask of the World and its level sets, and what the
// World asks of the roster and the player table.
void InstallSessionWorld();
