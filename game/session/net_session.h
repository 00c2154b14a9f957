#pragma once

// Starting and stopping networking, the pump that drains the transport once per main-loop pass, and
// the lobby's handler of the player-table messages 50-54.
#include <cstdint>

#include "game/session/net_message.h"

// 0 on success (active, not refused, sequence counter 1); non-zero when the transport cannot start.
int NetStart();
// 1 when nothing was active, else the release's result.
int NetStop();

// Delivers what the transport has for at most 3000 ms, then announces the host's own record once,
// then stops networking when refused. 1 when at least one message was handled.
int NetPump();
inline constexpr std::uint32_t kNetPumpLimitMs = 3000;

void NetDispatchLobby(NetMessage* message);

// Makes NetDispatchLobby the handler and NetPump the background service's network pump.
void InstallNetSession();

// Test reset: the whole session layer as at program start (handler NetDispatchLobby).
void NetSessionReset();
