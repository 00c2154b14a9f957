#pragma once

// Puts the game core in the application's and the main loop's places: the core's start and stop, the arrow
// cursor, the game events, the take-down of a game, the input devices the loop polls and, in the game
// program, the game's mode handler.
void InstallGameCore();
