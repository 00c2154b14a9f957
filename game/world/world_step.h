#pragma once

// The per-step update of a running world's objects, once per play step on every side: the characters and
// items, then the animated volumes and the self-animating skins. The side that runs the world steps them
// all; another side only plays its items' display and waits for the state records.
struct PlayerControlMap;

void StepWorld(const PlayerControlMap* controlMap);
