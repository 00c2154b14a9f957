#pragma once

// What happens to each message once a game core runs: the in-game handler, the application of the
// queued world records, sound triggers and control masks in the network step, the standings, and the
// level file's travel from the host to the clients in 2048-byte chunks.
#include <cstdint>

#include "engine/core/id_value_map.h"
#include "game/session/net_message.h"

struct ChangeRecord;

// Character id -> ActionMask of the current play step, one entry per player.
struct PlayerControlMap : IdValueMap {
    PlayerControlMap() {
        capacity = 8;
        entries.resize(capacity);
    }
};

// The game handler makes the five queues and stays installed until the game core shuts down; the lobby
// handler deletes them with their messages.
void NetInstallGameHandler();
void NetInstallLobbyHandler();
void NetDispatchGame(NetMessage* message);

// 600, 601 or 602: every queued message of the type through the world decoder; the records walked.
int NetApplyWorldMessages(std::uint32_t type);
// The bundle sequence numbers of the world messages applied since the game handler was installed: the
// highest, and the lowest since the last take (0: none), which the take clears.
struct AppliedBundleSequences {
    std::uint32_t highest = 0;
    std::uint32_t lowest = 0;
};
AppliedBundleSequences NetTakeAppliedSequences();
// Every queued 603: its sound triggers to the positional sounds (the game program), then deleted.
void NetPlaySounds();
// Clears the map, then stores every queued 604 mask under its sender's character; the highest sequence
// of a sender is stored last. Senders without a World player are dropped.
void ApplyPlayerControls(PlayerControlMap& map);

// 660: each slot's 16 bytes to the kill table of the player character with that id, then GameEvent 11.
void NetApplyStandings(const NetMessage& message);
// 659 answered: the kill tables of characters 0-7 (zeros for a missing one) to the requester.
int NetSendStandings(std::uint32_t requester);

// ---- The level file's transfer ----

inline constexpr std::uint32_t kLevelTransferStallMs = 30000;

// Host: message 657 from the file at the offset, to every other player; the bytes sent, 0 when nothing
// was sent (nothing left, the file does not open or seek, a short read, a failed send).
std::uint32_t NetSendFileChunk(const char* path, std::uint32_t offset);
// Host, every frame while the play command is 'F': when every counted player has the level or asks for a
// chunk and one asks, the next chunk goes out; the offset advances and the requests clear once it is sent.
// 1 when a chunk was sent.
int NetHostChunkStep();

// Client: starts taking chunks for the roster's level path (a path in the downloaded-levels folder) and
// asks for the first. 0 when the roster's path is refused.
int NetBeginLevelDownload(std::uint32_t nowMs);
// Client, every frame: a transfer without a chunk for 30 seconds ends with "Unable to Join Game.".
void NetLevelDownloadTick(std::uint32_t nowMs);
// Leaving the session or the program: a transfer under way is dropped, the old file untouched.
void NetEndLevelDownload();
bool NetLevelDownloadActive();

// ---- What the handler asks of parts that come later ----

struct NetDispatchHooks {
    // The positional sounds of the game program: a 603 payload's records.
    void (*playSounds)(const ChangeRecord* records, int count) = nullptr;
    // The kill table of the player character with the id: 1 and the 16 bytes, or 0 when absent.
    int (*getKillTable)(std::uint16_t id, std::uint8_t* out) = nullptr;
    void (*setKillTable)(std::uint16_t id, const std::uint8_t* table) = nullptr;
};
const NetDispatchHooks& GetNetDispatchHooks();
void SetNetDispatchHooks(const NetDispatchHooks& hooks);

// The program-wide control map.
PlayerControlMap& GetPlayerControlMap();
