#pragma once

// The program's one session transport object: providers, hosting, finding and joining sessions, the
// local player, the polled receive that turns the transport's notices into the program's own messages
// (and drops whatever fails the checked view), and the raw send. Inert in single play.
#include <cstdint>

#include "game/session/net_message.h"
#include "platform/net.h"

inline constexpr std::uint16_t kProviderTcpIp = 1;
inline constexpr std::uint16_t kProviderIpx = 2;
inline constexpr std::uint32_t kReceiveBufferStart = 1024;
inline constexpr std::uint16_t kMaxSessions = 31;
inline constexpr std::uint16_t kDefaultMaxPlayers = 8;

struct SessionInfo {
    platform::Guid instance;
    std::uint16_t maxPlayers = 0;
    std::uint16_t currentPlayers = 0;
    char name[64] = {};
};

// The session's application GUID {1C3543E1-A7BF-11D1-A8BD-00AA003F0062}.
platform::Guid NetApplicationGuid();
// The provider's GUID; zeroed for an unknown type.
platform::Guid NetProviderGuid(std::uint16_t type);

// 0 on success; 1 when the transport cannot start (or the receive buffer cannot be had).
int NetCreateDirectPlay();
// Releases the transport and the receive buffer; answers 0 (nothing is left referenced).
int NetCloseDirectPlay();
bool NetDirectPlayOpen();

int NetProviderAvailable(std::uint16_t type);
int NetSelectProvider(std::uint16_t type);
int NetHostSession(const char* name, std::uint16_t maxPlayers);
int NetJoinByGuid(const platform::Guid& guid);
int NetLockSession(int lock);

void NetBeginSessionSearch();
void NetEndSessionSearch();
void NetClearSessions();
std::uint16_t NetGetSessionCount();
const SessionInfo* NetGetSessionInfo(int index);
const SessionInfo* NetFindSessionInfo(const platform::Guid& guid);
// The enumeration's callback: what it does with one answer (exposed for the list's own rules).
bool NetSessionFound(const platform::SessionDesc* desc, std::uint32_t flags);

// Creates the local player named by the record (flags bit 0: the server player, when hosting); the
// new id goes into the record. 1 on success.
int NetCreatePlayer(PlayerRecord& record, std::uint16_t flags);

// The next program message, or null when none waits. Bit 0 of flags receives for every local player.
// The message lives in the receive buffer until the next receive.
NetMessage* NetReceive(std::uint16_t flags);
// Sends the message's size-field bytes from its from field to its to field (20 becomes every other
// player); flags bit 0 = guaranteed. 1 on success.
int NetSendRaw(const NetMessage& message, std::uint16_t flags);

// Module state, as the session layer sets it.
std::uint32_t NetGetLocalId();
std::uint32_t NetGetHostId();
void NetSetIds(std::uint32_t localId, std::uint32_t hostId);
bool NetIsHost();
std::uint16_t NetIsActive();
void NetSetActive(std::uint16_t active);
std::uint16_t NetIsRefused();
void NetSetRefused(std::uint16_t refused);
std::uint16_t NetTakeAnnounce(PlayerRecord& own);
std::uint32_t NetReceiveBufferSize();

// Messages from the wire dropped by the checked view (or too large to take).
std::uint32_t NetDroppedMessages();

// Failing transport calls hand their code here; the default does nothing.
using NetErrorHook = void (*)(platform::HRESULT code);
void NetSetErrorHook(NetErrorHook hook);

// Test reset: transport closed, ids -1, flags clear, buffer size back to its start, no sessions.
void NetDirectPlayReset();
