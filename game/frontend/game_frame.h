#pragma once

// The game program's frame: the devices and the chat toggle, the frame tick with its play commands, the
// menu key; the local controls sent to the host; the play step and the network step with the join wait.
#include <cstdint>
#include <functional>

struct PlayerControlMap;

inline constexpr std::uint32_t kJoinWaitMs = 10000;

// What the frame reaches in parts that may not be there; each entry may be missing.
struct GameFrameHooks {
    // The Monks' think step, adding their masks to the step's map; missing: no Monk thinks.
    std::function<void(PlayerControlMap& map)> driveMonks;
    // One world message type applied, answering the records applied; missing: the queued messages through
    // the world decoder.
    std::function<int(std::uint32_t type)> applyWorldMessages;
};
GameFrameHooks& GetGameFrameHooks();

void RunFrame();
void SendLocalControls();
void GamePlayStep();
void GameNetStep();

// Puts the frame, the play commands and the two steps in the main loop's places.
void InstallGameFrame();

// Test reset: no hooks, the send pacing and the chat latch as at program start.
void GameFrameReset();
