/*
 * Acts on network messages while a game core exists and moves the level file from host to clients.
 * NetDispatchGame hands a message to the lobby handler first, then acts by type, then offers it to
 * the front end. World records, sounds and control masks are not applied on arrival: they wait in
 * queues that NetApplyWorldMessages, NetPlaySounds and ApplyPlayerControls empty later. The file
 * travels one chunk at a time, with client acknowledgements asking for the next. Hooks, download
 * state, control map and applied sequences share one file-local object.
 */
#include "game/session/net_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/program.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_manager.h"
#include "game/session/downloaded_levels.h"
#include "game/session/main_loop.h"
#include "game/session/net_bundles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_queue.h"
#include "game/session/net_send.h"
#include "game/session/net_session.h"
#include "game/session/player_table.h"
#include "game/session/session_roster.h"
#include "game/session/world_sync_decoder.h"
#include "game/world/change_record.h"
#include "game/world/play_command.h"
#include "game/world/world.h"

namespace {

constexpr std::uint16_t kEventLevelArrived = 1;
constexpr std::uint16_t kEventGameEnds = 4;
constexpr std::uint16_t kEventStandings = 11;
constexpr std::uint32_t kKillTableSize = 16;
constexpr std::uint32_t kTextColourOffset = 24;
constexpr std::uint32_t kTextColours = 8;

struct DownloadState {
    bool active = false;
    // HandleChunk has no clock, so it only raises this flag; NetLevelDownloadTick turns it into a
    // time.
    bool chunkSeen = false; // since the last tick
    std::uint32_t lastChunkMs = 0;
};

struct DispatchState {
    NetDispatchHooks hooks;
    DownloadState download;
    PlayerControlMap controls;
    AppliedBundleSequences applied;
};
DispatchState g;

bool GameRuns() {
    const World* world = GetWorld();
    return world != nullptr && world->playCommand == kPlayRunning;
}

void QueuePayload(const NetMessage& message) {
    const NetHeader header = NetGetHeader(message);
    // header.size counts the header too. Below 20 the subtraction further down would wrap; above
    // the length the copy would run past the message.
    if (header.size < kNetHeaderSize || header.size > message.length) {
        return;
    }
    NetQueueInsert(NewReceivedMessage(header, message.bytes + kNetHeaderSize, header.size - kNetHeaderSize));
}

// The host passes the text on to everybody else with the real sender first; every side shows it.
void HandleText(const NetMessage& message, bool showInWorld) {
    if (message.length <= kTextOffset) {
        return;
    }
    std::array<char, kTextMaxLength + 1> text{};
    const auto* start = reinterpret_cast<const char*>(message.bytes + kTextOffset);
    // Bounded by the bytes left in the message and by the 255 characters that fit before the final
    // NUL. A 32-byte message leaves 7 bytes, and a five-letter text in it stops at its NUL with n
    // = 5.
    const std::size_t n = strnlen(start, std::min<std::size_t>(message.length - kTextOffset, kTextMaxLength));
    std::memcpy(text.data(), start, n);
    const std::uint8_t colour = message.bytes[kTextColourOffset];
    // A colour of 8 or more drops the text before it is either relayed or shown.
    if (colour >= kTextColours) {
        return;
    }
    if (NetIsHost()) {
        // The relay goes out under the host's id with the real sender as a separate value: a from
        // field naming the client would fail NetCheckMessage as kForged, because the transport
        // sees the host.
        NetSendTextTo(NetGetHostId(), kNetToOthers, NetGetHeader(message).from, colour, text.data());
    }
    World* world = GetWorld();
    if (showInWorld && world != nullptr) {
        WorldAddMessageLine(*world, colour, text.data());
    }
}

// Drops the partial file and resets the state; a null message ends the transfer without telling
// the player.
void EndDownload(const char* message) {
    AbandonLevelDownload();
    g.download = DownloadState{};
    if (message != nullptr) {
        ShowMessage(message);
    }
}

void HandleChunk(const NetMessage& message) {
    if (GetWorld() != nullptr || !g.download.active) {
        return;
    }
    SessionRoster& roster = GetSessionRoster();
    const char* path = SessionRosterGetLevelPath(roster);
    // Cannot wrap: NetDispatchGame has already refused messages shorter than the header.
    const std::uint32_t n = message.length - kNetHeaderSize;
    // The roster's path is tested again for each chunk. A chunk dropped here does not set
    // chunkSeen, so it does not hold off the stall timeout.
    if (IsDownloadedLevelPath(path) == 0 || n == 0 || n > kFileChunkMax) {
        return;
    }
    g.download.chunkSeen = true;
    // Positive means the file is complete, 0 that more is expected, negative that the write
    // failed.
    const int appended = AppendToFile(path, SessionRosterGetExpectedSize(roster), message.bytes + kNetHeaderSize, n);
    if (appended > 0) {
        g.download = DownloadState{};
        PostGameEvent(kEventLevelArrived);
    } else if (appended == 0) {
        // The acknowledgement is also the request for the next chunk; without it the host would
        // have nothing to answer.
        NetSendChunkAck();
    } else {
        // The failure was shown; the temporary file is gone, the old one as it was.
        g.download = DownloadState{};
    }
}

void MarkLoaded(std::uint32_t from) {
    const int slot = NetFindPlayerSlot(from);
    if (slot >= 0) {
        SessionRosterMarkLoaded(GetSessionRoster(), slot);
    }
}

void PassToFrontEnd(NetMessage* message) {
    if (program::kGame && !GameRuns()) {
        DispatchUiMessage(0, kUiBroadcastMessage, 0, reinterpret_cast<platform::LPARAM>(message));
    }
}

} // namespace

const NetDispatchHooks& GetNetDispatchHooks() {
    return g.hooks;
}

void SetNetDispatchHooks(const NetDispatchHooks& hooks) {
    g.hooks = hooks;
}

PlayerControlMap& GetPlayerControlMap() {
    return g.controls;
}

// The queues are made before the handler is set, so no message can reach QueuePayload without
// them. NetInstallLobbyHandler goes the other way round: it switches the handler first and deletes
// the queues last.
void NetInstallGameHandler() {
    g.applied = AppliedBundleSequences{};
    NetCreateQueues();
    NetSetHandler(NetDispatchGame);
}

void NetInstallLobbyHandler() {
    NetEndLevelDownload();
    NetSetHandler(NetDispatchLobby);
    NetDeleteQueues();
}

void NetDispatchGame(NetMessage* message) {
    if (message == nullptr || message->bytes == nullptr || message->length < kNetHeaderSize) {
        return;
    }
    NetDispatchLobby(message);
    const NetHeader header = NetGetHeader(*message);
    // Read after the lobby handler has run, so the cases below judge the play state as that
    // handler left it.
    const bool runs = GameRuns();
    switch (header.type) {
    case kNetMsgHostGone:
        if (program::kEditor || runs) {
            ShowMessage("The host has stopped the game!");
            PostGameEvent(kEventGameEnds);
        }
        break;
    case kNetMsgWorldAdd:
    case kNetMsgWorldRemove:
    case kNetMsgWorldState:
    case kNetMsgSounds:
    case kNetMsgControls:
        // Of these five types only kNetMsgControls can pass NetCheckMessage from the wire; the
        // other four are marked local there.
        QueuePayload(*message);
        break;
    case kNetMsgWorldBundle:
    case kNetMsgStateBundle:
        NetSplitBundle(*message);
        break;
    case kNetMsgLevelLoaded:
        if (program::kEditor || runs) {
            return;
        }
        MarkLoaded(header.from);
        break;
    case kNetMsgBeginPlay:
        if (program::kEditor || runs) {
            return;
        }
        SessionRosterSetStartSignal(GetSessionRoster(), 1);
        break;
    case kNetMsgText:
        HandleText(*message, program::kEditor || runs);
        break;
    case kNetMsgPlayCommand:
        // An unknown character would stay in place and hold every frame from then on.
        if (World* world = GetWorld(); world != nullptr && IsPlayCommand(NetGetU16(*message, kNetHeaderSize))) {
            // The command fills bytes 20-21 and its argument bytes 22-23, the end of the 24-byte
            // message. Both are taken together or not at all.
            world->playCommand = NetGetU16(*message, kNetHeaderSize);
            world->commandArgument = NetGetU16(*message, kNetHeaderSize + 2);
        }
        break;
    case kNetMsgChunkAck:
        if (const int slot = NetFindPlayerSlot(header.from); slot >= 0) {
            // Only notes the request; the chunk itself goes out from NetHostChunkStep.
            SessionRosterRequestChunk(GetSessionRoster(), slot);
        }
        break;
    case kNetMsgFileChunk:
        // HandleChunk tests the world as well, but returning here also keeps the chunk from the
        // front end.
        if (GetWorld() != nullptr) {
            return;
        }
        HandleChunk(*message);
        break;
    case kNetMsgStandingsRequest:
        NetSendStandings(header.from);
        break;
    case kNetMsgStandings:
        NetApplyStandings(*message);
        break;
    default:
        break;
    }
    PassToFrontEnd(message);
}

int NetApplyWorldMessages(std::uint32_t type) {
    if (type < kNetMsgWorldAdd || type > kNetMsgWorldState) {
        return 0;
    }
    WorldSyncDecoder* decoder = GetWorldSyncDecoder();
    int records = 0;
    while (ReceivedMessage* message = NetPopMessage(type)) {
        const std::uint32_t sequence = message->header.sequence;
        // The sequence is counted even when there is no decoder, since the message is consumed
        // either way. Sequences 7 and 8 give lowest 7 and highest 8; after a take, 9 makes both 9.
        g.applied.highest = std::max(g.applied.highest, sequence);
        if (g.applied.lowest == 0 || sequence < g.applied.lowest) {
            g.applied.lowest = sequence;
        }
        const auto* payload =
            message->payload != 0 ? static_cast<const std::uint8_t*>(MemHandleLock(message->payload)) : nullptr;
        // The smaller of the two sizes keeps the decoder inside the locked block, whatever the
        // header claims. A message without payload reaches it as null with size 0.
        const std::uint32_t size =
            payload != nullptr ? std::min(message->header.size, MemHandleSize(message->payload)) : 0;
        if (decoder != nullptr) {
            if (type == kNetMsgWorldAdd) {
                records += decoder->ApplyAdd(payload, size);
            } else if (type == kNetMsgWorldRemove) {
                records += decoder->ApplyRemove(payload, size);
            } else {
                records += decoder->ApplyState(payload, size);
            }
        }
        if (payload != nullptr) {
            MemHandleUnlock(message->payload);
        }
        DeleteReceivedMessage(&message);
    }
    return records;
}

AppliedBundleSequences NetTakeAppliedSequences() {
    const AppliedBundleSequences taken = g.applied;
    // Only the lowest restarts; the highest keeps growing until the game handler is installed
    // again.
    g.applied.lowest = 0;
    return taken;
}

void NetPlaySounds() {
    while (ReceivedMessage* message = NetPopMessage(kNetMsgSounds)) {
        // Without a hook or payload the message is still popped and deleted, so the queue does not
        // fill up.
        if (program::kGame && g.hooks.playSounds != nullptr && message->payload != 0) {
            const auto* payload = static_cast<const std::uint8_t*>(MemHandleLock(message->payload));
            const std::uint32_t size = std::min(message->header.size, MemHandleSize(message->payload));
            std::vector<ChangeRecord> records;
            // Walks whole records only; a shorter tail is ignored.
            for (std::uint32_t at = 0; payload != nullptr && at + kChangeRecordSize <= size; at += kChangeRecordSize) {
                std::array<std::uint8_t, kChangeRecordSize> bytes{};
                std::memcpy(bytes.data(), payload + at, kChangeRecordSize);
                records.push_back(ChangeRecordFromBytes(bytes));
            }
            MemHandleUnlock(message->payload);
            if (!records.empty()) {
                g.hooks.playSounds(records.data(), static_cast<int>(records.size()));
            }
        }
        DeleteReceivedMessage(&message);
    }
}

void ApplyPlayerControls(PlayerControlMap& map) {
    IdValueMapSetAll(map, 0);
    map.count = 0;
    World* world = GetWorld();
    // The queue holds a sender's masks by ascending sequence, so the highest is stored last.
    while (ReceivedMessage* message = NetPopMessage(kNetMsgControls)) {
        const WorldPlayer* player = world != nullptr ? WorldFindPlayerByDpid(*world, message->header.from) : nullptr;
        if (player != nullptr && message->payload != 0 && MemHandleSize(message->payload) >= 4) {
            const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(message->payload));
            // Little-endian: bytes 01 02 00 00 give 0x0201. Only the first 4 of the payload's 8
            // bytes are used.
            const std::uint32_t mask = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                       (std::uint32_t(p[3]) << 24);
            MemHandleUnlock(message->payload);
            IdValueMapSet(map, player->number, mask);
        }
        DeleteReceivedMessage(&message);
    }
}

void NetApplyStandings(const NetMessage& message) {
    // 148 is the header's 20 bytes plus 8 tables of 16, so the table of slot 7 starts at 132 and
    // ends exactly at the message's end.
    if (message.length < kStandingsSize) {
        return;
    }
    for (std::uint32_t slot = 0; slot < kPlayerTableSlots; ++slot) {
        if (g.hooks.setKillTable != nullptr) {
            g.hooks.setKillTable(static_cast<std::uint16_t>(slot),
                                 message.bytes + kNetHeaderSize + kKillTableSize * slot);
        }
    }
    PostGameEvent(kEventStandings);
}

int NetSendStandings(std::uint32_t requester) {
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgStandings, NetGetHostId(), requester, kStandingsSize);
    for (std::uint32_t slot = 0; slot < kPlayerTableSlots; ++slot) {
        std::uint8_t* table = buffer.bytes.data() + kNetHeaderSize + kKillTableSize * slot;
        if (g.hooks.getKillTable == nullptr || g.hooks.getKillTable(static_cast<std::uint16_t>(slot), table) == 0) {
            // Clears whatever a hook that answered 0 may have left in the table.
            std::memset(table, 0, kKillTableSize);
        }
    }
    NetMessage message = buffer.View();
    return NetSend(message, kNetGuaranteed);
}

// ---- The level file's transfer ----

std::uint32_t NetSendFileChunk(const char* path, std::uint32_t offset) {
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    // Opened and closed for each chunk, so no handle stays open between frames.
    const FileId file = FileOpen(path, kFileRead);
    if (file == 0) {
        return 0;
    }
    const std::uint32_t size = FileSize(file);
    std::uint32_t sent = 0;
    // The first test also keeps size - offset from wrapping; the second keeps the offset within
    // the signed range that the seek takes.
    if (offset < size && offset <= 0x7FFFFFFFu &&
        FileSeek(file, static_cast<std::int32_t>(offset), kFileSeekStart) >= 0) {
        // A 5000-byte file goes out as 2048, 2048 and 904 bytes.
        const std::uint32_t n = std::min(size - offset, kFileChunkMax);
        NetMessageBuffer buffer = NetMakeMessage(kNetMsgFileChunk, NetGetHostId(), kNetToOthers, kNetHeaderSize + n);
        if (FileRead(file, buffer.bytes.data() + kNetHeaderSize, n) == n) {
            NetMessage message = buffer.View();
            sent = NetSend(message, kNetGuaranteed) != 0 ? n : 0;
        }
    }
    FileClose(file);
    return sent;
}

int NetHostChunkStep() {
    SessionRoster& roster = GetSessionRoster();
    if (!SessionRosterChunkDue(roster)) {
        return 0;
    }
    const std::uint32_t offset = SessionRosterGetTransferOffset(roster);
    const std::uint32_t sent = NetSendFileChunk(SessionRosterGetLevelPath(roster), offset);
    // Offset and requests stay as they are, so the next call tries the same chunk again.
    if (sent == 0) {
        return 0;
    }
    SessionRosterSetTransferOffset(roster, offset + sent);
    // Cleared only after a successful send; the following chunk then waits for new
    // acknowledgements.
    SessionRosterClearChunkRequests(roster);
    return 1;
}

int NetBeginLevelDownload(std::uint32_t nowMs) {
    // Anything left of an earlier transfer goes first, even when the new path is then refused.
    EndDownload(nullptr);
    SessionRoster& roster = GetSessionRoster();
    if (IsDownloadedLevelPath(SessionRosterGetLevelPath(roster)) == 0 || SessionRosterGetExpectedSize(roster) == 0) {
        return 0;
    }
    g.download.active = true;
    // The stall time counts from the start, so a host that never sends a first chunk also runs
    // into it.
    g.download.lastChunkMs = nowMs;
    NetSendChunkAck();
    return 1;
}

void NetLevelDownloadTick(std::uint32_t nowMs) {
    // Handled before the stall test, so a chunk that came in since the last tick saves the
    // transfer however long the gap was.
    if (g.download.chunkSeen) {
        g.download.chunkSeen = false;
        g.download.lastChunkMs = nowMs;
    }
    // Unsigned subtraction survives the wrap of the millisecond clock: 0x00000100 - 0xFFFFFF00 is
    // 0x200, or 512 ms.
    if (g.download.active && nowMs - g.download.lastChunkMs >= kLevelTransferStallMs) {
        EndDownload("Unable to Join Game.");
    }
}

void NetEndLevelDownload() {
    EndDownload(nullptr);
}

bool NetLevelDownloadActive() {
    return g.download.active;
}
