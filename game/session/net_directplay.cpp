/*
 * Wraps one DirectPlay object and one growing receive buffer behind plain functions that answer
 * failure when no transport is open. The expected order is create, select a provider, host or
 * join, create the local player, then poll for messages and send. Receiving loops until it has a
 * message worth returning: transport notices are rewritten in place as program messages, and other
 * data must pass a check against the current ids and mode. The local and host ids decide which
 * notices matter, so they must be right before polling. Failing transport calls go through one
 * error hook.
 */
#include "game/session/net_directplay.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/byte_stream.h"
#include "engine/core/memory_handles.h"
#include "game/session/net_mode.h"
#include "game/session/player_table.h"

namespace {

std::unique_ptr<platform::DirectPlay> gPlay;
std::uint16_t gActive = 0;
std::uint16_t gRefused = 0;
// Set when the server player is created and handed out once by NetTakeAnnounce.
std::uint16_t gAnnounce = 0;
std::uint32_t gLocalId = kNetNoPlayer;
std::uint32_t gHostId = kNetNoPlayer;
MemHandle gReceiveHdl = 0;
std::uint8_t* gReceivePtr = nullptr;
// Survives closing, so a transport opened later starts with the size the buffer had grown to.
std::uint32_t gReceiveSize = kReceiveBufferStart;
NetMessage gReceived;
PlayerRecord gOwnRecord;
SessionInfo gSessions[kMaxSessions];
std::uint16_t gSessionCount = 0;
std::uint32_t gDropped = 0;
// Keeps the message on stderr to one per program run; NetDirectPlayReset leaves it set.
bool gToldUnavailable = false;

void NoErrorHook(platform::HRESULT) {}
// Never null, so failures can be reported without a test.
NetErrorHook gErrorHook = NoErrorHook;

// An enumeration notice with this flag carries no session to list.
constexpr std::uint32_t kSessionNoticeSkipped = 0x20;
constexpr std::uint32_t kSessionKeepAlive = platform::DPSESSION_KEEPALIVE;
constexpr std::uint32_t kSessionLocked = platform::DPSESSION_NEWPLAYERSDISABLED | platform::DPSESSION_JOINDISABLED;

// Anything but DP_OK counts as a failure and reaches the hook, which is why some callers use this
// and ignore the answer.
bool Failed(platform::HRESULT r) {
    if (r != platform::DP_OK) {
        gErrorHook(r);
        return true;
    }
    return false;
}

// The buffer is replaced only once a larger one is had, so a failure leaves the old one in place.
bool GrowReceiveBuffer(std::uint32_t size) {
    MemHandle bigger = MemHandleAlloc(size);
    if (bigger == 0) {
        return false;
    }
    void* p = MemHandleLock(bigger);
    if (p == nullptr) {
        MemHandleFree(&bigger);
        return false;
    }
    // The old contents are not copied: a receive that found the buffer too small leaves its
    // message waiting in the transport, to be fetched again.
    if (gReceiveHdl != 0) {
        MemHandleUnlock(gReceiveHdl);
        MemHandleFree(&gReceiveHdl);
    }
    gReceiveHdl = bigger;
    gReceivePtr = static_cast<std::uint8_t*>(p);
    gReceiveSize = size;
    return true;
}

// The buffer is cleared before the record is written, so the record must not point into it. The
// size must fit the buffer, which never gets smaller than its starting size while open. The
// message is addressed from the host to the local player.
NetMessage* WriteOverBuffer(std::uint32_t type, std::uint32_t size, const PlayerRecord* record) {
    NetMessage m{gReceivePtr, size};
    std::memset(gReceivePtr, 0, size);
    NetPutHeader(m, NetHeader{type, gHostId, gLocalId, 0, size});
    if (record != nullptr) {
        NetPutPlayerRecord(m, kNetHeaderSize, *record);
    }
    gReceived = m;
    return &gReceived;
}

// A notice of the transport (sender 0) becomes a program message written over the buffer, or nothing.
NetMessage* TranslateNotice(std::uint32_t size) {
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(gReceivePtr), size);
    std::uint32_t kind = ByteStreamReadU32(s);
    if (ByteStreamFailed(s)) {
        return nullptr;
    }
    bool host = NetIsHost();
    if (kind == platform::DPSYS_SESSIONLOST) {
        return host ? WriteOverBuffer(kNetMsgHostGone, kNetHeaderSize, nullptr) : nullptr;
    }
    std::uint32_t playerType = ByteStreamReadU32(s);
    std::uint32_t id = ByteStreamReadU32(s);
    // Group notices have the same layout but are of no use here, so only those about players go
    // on.
    if (ByteStreamFailed(s) || playerType != platform::DPPLAYERTYPE_PLAYER) {
        return nullptr;
    }
    if (kind == platform::DPSYS_CREATEPLAYERORGROUP) {
        if (!host) {
            return nullptr;
        }
        PlayerRecord record;
        record.id = id;
        // The name is whatever follows the id. It is cut to leave room for the terminator, and
        // copied out before the buffer is overwritten.
        std::uint32_t nameBytes = std::min<std::uint32_t>(ByteStreamRemaining(s), kPlayerNameSize - 1);
        ByteStreamRead(s, record.name, nameBytes);
        record.name[kPlayerNameSize - 1] = '\0';
        return WriteOverBuffer(kNetMsgPlayerJoined, kPlayerMessageSize, &record);
    }
    if (kind == platform::DPSYS_DESTROYPLAYERORGROUP) {
        if (host) {
            // The record is taken from the player table, so the player must still be listed when
            // this notice is read. An id that is not in the table gives no message.
            int slot = NetFindPlayerSlot(id);
            if (slot < 0) {
                return nullptr;
            }
            PlayerRecord record = *NetGetPlayerRecord(slot);
            return WriteOverBuffer(kNetMsgPlayerLeft, kPlayerMessageSize, &record);
        }
        // To a client only the host's departure matters.
        return id == gHostId ? WriteOverBuffer(kNetMsgHostGone, kNetHeaderSize, nullptr) : nullptr;
    }
    return nullptr;
}

// Takes the waiting message off the transport's queue without reading it, and counts it as
// dropped.
void Discard() {
    platform::DPID from = 0;
    platform::DPID to = 0;
    std::uint32_t size = 0;
    gPlay->Receive(from, to, platform::kNetReceiveDiscard, nullptr, size);
    ++gDropped;
}

} // namespace

// The same value is used for hosting, joining and searching, so that only this program's sessions
// are found.
platform::Guid NetApplicationGuid() {
    return platform::MakeGuid(0x1C3543E1, 0xA7BF, 0x11D1, {0xA8, 0xBD, 0x00, 0xAA, 0x00, 0x3F, 0x00, 0x62});
}

platform::Guid NetProviderGuid(std::uint16_t type) {
    if (type == kProviderTcpIp) {
        return platform::ProviderTcpIp();
    }
    if (type == kProviderIpx) {
        return platform::ProviderIpx();
    }
    return platform::Guid{};
}

int NetCreateDirectPlay() {
    // A second start (the menu's network buttons pressed again) replaces the first without keeping its buffer.
    NetCloseDirectPlay();
    gPlay = platform::CreateDirectPlay();
    if (gPlay == nullptr) {
        if (!gToldUnavailable) {
            gToldUnavailable = true;
            std::fprintf(stderr, "Network play is not available: the network transport could not start.\n");
        }
        return 1;
    }
    MemHandle hdl = MemHandleAlloc(gReceiveSize);
    void* p = hdl != 0 ? MemHandleLock(hdl) : nullptr;
    if (p == nullptr) {
        MemHandleFree(&hdl);
        // The transport goes too, so that it and the buffer exist together or not at all.
        gPlay.reset();
        return 1;
    }
    gReceiveHdl = hdl;
    gReceivePtr = static_cast<std::uint8_t*>(p);
    return 0;
}

// The transport is released before the buffer it receives into. Ids, flags, the session list and
// the drop count stay; gReceived is cleared because it points into the freed buffer.
int NetCloseDirectPlay() {
    gPlay.reset();
    if (gReceiveHdl != 0) {
        MemHandleUnlock(gReceiveHdl);
        MemHandleFree(&gReceiveHdl);
    }
    gReceivePtr = nullptr;
    gReceived = NetMessage{};
    return 0;
}

bool NetDirectPlayOpen() {
    return gPlay != nullptr;
}

namespace {

// The connection of a provider type, when the transport lists one.
bool FindConnection(std::uint16_t type, std::vector<std::uint8_t>* connection) {
    if (gPlay == nullptr) {
        return false;
    }
    platform::Guid wanted = NetProviderGuid(type);
    bool found = false;
    platform::HRESULT r = gPlay->EnumConnections(
        platform::DPCONNECTION_DIRECTPLAY, [&](const platform::Guid& provider, const std::vector<std::uint8_t>& data) {
            // True continues the enumeration and false ends it, so the first match wins.
            if (provider != wanted) {
                return true;
            }
            found = true;
            if (connection != nullptr) {
                *connection = data;
            }
            return false;
        });
    // Failed comes first so that an enumeration error is reported even when a match was found;
    // such an error also voids the match.
    return !Failed(r) && found;
}

} // namespace

int NetProviderAvailable(std::uint16_t type) {
    return FindConnection(type, nullptr) ? 1 : 0;
}

// A successful FindConnection also proves that gPlay is set, so it is not tested again.
int NetSelectProvider(std::uint16_t type) {
    std::vector<std::uint8_t> connection;
    if (!FindConnection(type, &connection)) {
        return 0;
    }
    return Failed(gPlay->InitializeConnection(connection)) ? 0 : 1;
}

int NetHostSession(const char* name, std::uint16_t maxPlayers) {
    if (gPlay == nullptr) {
        return 0;
    }
    platform::SessionDesc desc;
    // Keep-alive lets DirectPlay notice players who vanish without leaving properly.
    desc.flags = kSessionKeepAlive;
    desc.application = NetApplicationGuid();
    desc.maxPlayers = maxPlayers;
    desc.name = name != nullptr ? name : "";
    return Failed(gPlay->Open(desc, platform::DPOPEN_CREATE)) ? 0 : 1;
}

// Opens the session only. The local id comes from NetCreatePlayer, and the host id has to be set
// through NetSetIds.
int NetJoinByGuid(const platform::Guid& guid) {
    if (gPlay == nullptr) {
        return 0;
    }
    platform::SessionDesc desc;
    desc.instance = guid;
    desc.application = NetApplicationGuid();
    return Failed(gPlay->Open(desc, platform::DPOPEN_JOIN)) ? 0 : 1;
}

int NetLockSession(int lock) {
    if (gPlay == nullptr || !NetIsHost()) {
        return 0;
    }
    platform::SessionDesc desc;
    // Starts from the current description, so that name, player limit and keep-alive survive; only
    // the two lock bits change.
    if (Failed(gPlay->GetSessionDesc(desc))) {
        return 0;
    }
    desc.flags = lock != 0 ? (desc.flags | kSessionLocked) : (desc.flags & ~kSessionLocked);
    return Failed(gPlay->SetSessionDesc(desc)) ? 0 : 1;
}

bool NetSessionFound(const platform::SessionDesc* desc, std::uint32_t flags) {
    // Tested before desc, which is null on a timeout. False ends the enumeration; every other path
    // answers true to go on.
    if ((flags & platform::DPESC_TIMEDOUT) != 0) {
        return false;
    }
    if ((flags & kSessionNoticeSkipped) != 0 || desc == nullptr) {
        return true;
    }
    // A session reported again keeps its first entry, so its player counts are not refreshed until
    // the list is cleared. Once the list holds 31 sessions, further ones are ignored.
    if (NetFindSessionInfo(desc->instance) != nullptr || gSessionCount >= kMaxSessions) {
        return true;
    }
    SessionInfo& info = gSessions[gSessionCount++];
    // Slots are reused after a clear. Zeroing the entry also gives the name its terminator, as at
    // most 63 characters are copied.
    info = SessionInfo{};
    info.instance = desc->instance;
    info.maxPlayers = std::uint16_t(desc->maxPlayers);
    info.currentPlayers = std::uint16_t(desc->currentPlayers);
    std::strncpy(info.name, desc->name.c_str(), sizeof info.name - 1);
    return true;
}

void NetBeginSessionSearch() {
    NetClearSessions();
    if (gPlay == nullptr) {
        return;
    }
    platform::SessionDesc desc;
    desc.application = NetApplicationGuid();
    // The asynchronous call does not wait for answers, so the list can still be empty when this
    // returns.
    Failed(gPlay->EnumSessions(desc, 0, NetSessionFound,
                               platform::DPENUMSESSIONS_ASYNC | platform::DPENUMSESSIONS_AVAILABLE));
}

// Stops the search but keeps the sessions found, so they can still be listed and joined.
void NetEndSessionSearch() {
    if (gPlay != nullptr) {
        platform::SessionDesc desc;
        desc.application = NetApplicationGuid();
        Failed(gPlay->EnumSessions(desc, 0, nullptr, platform::DPENUMSESSIONS_STOPASYNC));
    }
}

void NetClearSessions() {
    // Only the count drops; entries stay in memory until overwritten, so pointers handed out
    // earlier must not be kept across a new search.
    gSessionCount = 0;
}

std::uint16_t NetGetSessionCount() {
    return gSessionCount;
}

const SessionInfo* NetGetSessionInfo(int index) {
    return index >= 0 && index < gSessionCount ? &gSessions[index] : nullptr;
}

const SessionInfo* NetFindSessionInfo(const platform::Guid& guid) {
    for (std::uint16_t i = 0; i < gSessionCount; ++i) {
        if (std::memcmp(gSessions[i].instance.bytes.data(), guid.bytes.data(), guid.bytes.size()) == 0) {
            return &gSessions[i];
        }
    }
    return nullptr;
}

int NetCreatePlayer(PlayerRecord& record, std::uint16_t flags) {
    if (gPlay == nullptr) {
        return 0;
    }
    platform::DPID id = 0;
    // Terminated in the caller's record, since the transport reads the name as a C string.
    record.name[kPlayerNameSize - 1] = '\0';
    bool server = (flags & 1) != 0;
    if (Failed(gPlay->CreatePlayer(id, record.name, server ? platform::DPPLAYER_SERVERPLAYER : 0))) {
        return 0;
    }
    record.id = id;
    gLocalId = id;
    // The server player is also the host. A client's host id is left alone. The own record is
    // copied after the id is stored, so the copy carries it.
    if (server) {
        gHostId = id;
        gOwnRecord = record;
        gAnnounce = 1;
    }
    return 1;
}

// Skips over useless notices and rejected messages within one call, so null means the queue is
// empty or the transport failed, not that a message was dropped.
NetMessage* NetReceive(std::uint16_t flags) {
    if (gPlay == nullptr || gReceivePtr == nullptr) {
        return nullptr;
    }
    std::uint32_t receiveFlags = (flags & 1) != 0 ? platform::DPRECEIVE_ALL : 0;
    for (;;) {
        platform::DPID from = 0;
        platform::DPID to = 0;
        // Goes in as the buffer's capacity and comes back as the message length, or as the size
        // needed when the buffer is too small. A 3000-byte message meeting a 1024-byte buffer
        // makes it grow to 3000, and the next pass fetches it.
        std::uint32_t size = gReceiveSize;
        platform::HRESULT r = gPlay->Receive(from, to, receiveFlags, gReceivePtr, size);
        if (r == platform::DPERR_BUFFERTOOSMALL) {
            if (size > kNetMaxMessageSize || !GrowReceiveBuffer(size)) {
                // Without this the same message would be met on every pass and the loop would not
                // end.
                Discard();
                continue;
            }
            continue;
        }
        if (r != platform::DP_OK) {
            // An empty queue is the normal end of polling and is not reported.
            if (r != platform::DPERR_NOMESSAGES) {
                gErrorHook(r);
            }
            return nullptr;
        }
        // Notices have their own layout without the program's header, so they are handled before
        // the message check.
        if (from == platform::DPID_SYSMSG) {
            if (NetMessage* m = TranslateNotice(size)) {
                return m;
            }
            continue;
        }
        // The check also gets the sender the transport reports, apart from what the message's own
        // header says.
        NetCheckContext context{gLocalId, gHostId, NetGetMode()};
        if (NetCheckMessage(gReceivePtr, size, from, context) != NetCheck::kOk) {
            ++gDropped;
            continue;
        }
        gReceived = NetMessage{gReceivePtr, size};
        return &gReceived;
    }
}

int NetSendRaw(const NetMessage& message, std::uint16_t flags) {
    if (gPlay == nullptr) {
        return 0;
    }
    NetHeader h = NetGetHeader(message);
    // The size field decides how much is sent, so it must cover the header and stay within the
    // bytes given. A length of 100 with a size of 40 sends 40 bytes.
    if (h.size < kNetHeaderSize || h.size > message.length) {
        return 0;
    }
    // Only kNetToOthers is translated; any other value goes to the transport as a player id.
    platform::DPID to = h.to == kNetToOthers ? platform::DPID_ALLPLAYERS : h.to;
    std::uint32_t sendFlags = (flags & 1) != 0 ? platform::DPSEND_GUARANTEED : 0;
    return Failed(gPlay->Send(h.from, to, sendFlags, message.bytes, h.size)) ? 0 : 1;
}

std::uint32_t NetGetLocalId() {
    return gLocalId;
}

std::uint32_t NetGetHostId() {
    return gHostId;
}

void NetSetIds(std::uint32_t localId, std::uint32_t hostId) {
    gLocalId = localId;
    gHostId = hostId;
}

// Also true before any ids are set, since both start as kNetNoPlayer.
bool NetIsHost() {
    return gLocalId == gHostId;
}

std::uint16_t NetIsActive() {
    return gActive;
}

void NetSetActive(std::uint16_t active) {
    gActive = active;
    // A waiting announcement is dropped with the session, so it cannot turn up in a later one.
    if (active == 0) {
        gAnnounce = 0;
    }
}

std::uint16_t NetIsRefused() {
    return gRefused;
}

void NetSetRefused(std::uint16_t refused) {
    gRefused = refused;
}

// Reading clears the flag, so a second call answers 0. The own record is written either way and
// belongs to an announcement only when the answer is nonzero.
std::uint16_t NetTakeAnnounce(PlayerRecord& own) {
    std::uint16_t announce = gAnnounce;
    gAnnounce = 0;
    own = gOwnRecord;
    return announce;
}

std::uint32_t NetReceiveBufferSize() {
    return gReceiveSize;
}

// Runs on across closing and reopening; only NetDirectPlayReset sets it to 0.
std::uint32_t NetDroppedMessages() {
    return gDropped;
}

void NetSetErrorHook(NetErrorHook hook) {
    gErrorHook = hook != nullptr ? hook : NoErrorHook;
}

void NetDirectPlayReset() {
    NetCloseDirectPlay();
    gActive = gRefused = gAnnounce = 0;
    gLocalId = gHostId = kNetNoPlayer;
    // Set after closing, so the next create allocates the starting size and not the grown one.
    gReceiveSize = kReceiveBufferStart;
    gOwnRecord = PlayerRecord{};
    gSessionCount = 0;
    gDropped = 0;
    gErrorHook = NoErrorHook;
}
