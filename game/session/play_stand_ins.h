#pragma once

// What the game program's frame does until its play commands are in: the chosen level ('2') is loaded
// and started, a started level ('F') runs with its clock going, the play step steps the World, and the
// network step tracks and updates the game view. The play-command dispatcher replaces all four hooks.
#include <cstdint>

// Carries out the World's pending command; true when one ran in place of a step.
bool StandInPlayCommand();
void InstallPlayStandIns();
