#pragma once

// Puts the game program's own pieces in the game core's places: its UI factory, the movie player behind the
// UI manager and the movie completion message, and the sound channels behind the widgets' samples.
void InstallGameFrontEnd();
