/*
 * Runs the life of a network session and keeps the player table in step between host and clients.
 * NetStart prepares the ids, the table and the transport; NetPump then hands each received message
 * to the current handler, which in the lobby is NetDispatchLobby. The handler changes the table on
 * the host and broadcasts it, while clients copy what they receive. A refusal only sets a flag,
 * which the pump acts on after its loop.
 */
#include "game/session/net_session.h"

#include "engine/ui/app_layers.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/net_send.h"
#include "game/session/player_table.h"
#include "platform/system.h"

int NetStart() {
    NetSetIds(kNetNoPlayer, platform::DPID_SERVERPLAYER);
    NetClearSessions();
    PlayerTableReset();
    if (NetCreateDirectPlay() != 0) {
        // The program plays on alone: sends to the host must reach this side again.
        NetSetIds(kNetNoPlayer, kNetNoPlayer);
        return 1;
    }
    // Set only once the transport exists, because NetPump and NetSend take this flag as leave to
    // use it.
    NetSetActive(1);
    NetSetRefused(0);
    NetSetSequence(1);
    return 0;
}

int NetStop() {
    NetSetIds(kNetNoPlayer, kNetNoPlayer);
    NetClearSessions();
    PlayerTableReset();
    int result = 1;
    // Must be asked before the flag is cleared below, or the transport would not be closed. The
    // ids and the table are reset even when nothing was active.
    if (NetIsActive() != 0) {
        result = NetCloseDirectPlay();
    }
    NetSetActive(0);
    NetSetRefused(0);
    return result;
}

int NetPump() {
    if (NetIsActive() == 0) {
        return 0;
    }
    int handled = 0;
    std::uint32_t start = platform::TimeMs();
    do {
        NetMessage* message = NetReceive(1);
        if (message == nullptr) {
            break;
        }
        // The time is checked after each delivery, so one receive is tried in any case and a slow
        // handler can run past the limit.
        NetDeliver(message);
        handled = 1;
        // A handler may have stopped networking: the buffer is gone with it.
        if (NetIsActive() == 0) {
            return handled;
        }
    } while (platform::TimeMs() - start < kNetPumpLimitMs);
    PlayerRecord own;
    // The own record travels as an ordinary join message. On the host NetSend delivers it locally,
    // so the host enters the table by the same path as everyone else.
    if (NetTakeAnnounce(own) != 0) {
        NetMessageBuffer buffer =
            NetMakeMessage(kNetMsgPlayerJoined, NetGetLocalId(), NetGetHostId(), kPlayerMessageSize);
        NetMessage m = buffer.View();
        NetPutPlayerRecord(m, kNetHeaderSize, own);
        NetSend(m, kNetGuaranteed);
    }
    // Stopping waits until here because closing the transport inside the handler would take away
    // the buffer of the message being handled.
    if (NetIsRefused() != 0) {
        NetStop();
    }
    return handled;
}

void NetDispatchLobby(NetMessage* message) {
    if (message == nullptr) {
        return;
    }
    NetHeader h = NetGetHeader(*message);
    bool host = NetIsHost();
    switch (h.type) {
    case kNetMsgPlayerJoined: {
        if (!host) {
            return;
        }
        PlayerRecord record = NetReadPlayerRecord(*message, kNetHeaderSize);
        // A negative answer means the player was not added; the refusal goes to the id inside the
        // record, not to the header's sender.
        if (PlayerTableAdd(record) < 0) {
            NetMessageBuffer refusal = NetMakeMessage(kNetMsgRefused, NetGetHostId(), record.id, kNetHeaderSize);
            NetMessage m = refusal.View();
            NetSend(m, kNetGuaranteed);
            return;
        }
        NetBroadcastPlayerTable();
        return;
    }
    case kNetMsgRefused:
        NetSetRefused(1);
        return;
    case kNetMsgPlayerLeft:
        if (host && PlayerTableRemove(NetReadPlayerRecord(*message, kNetHeaderSize).id) != 0) {
            NetBroadcastPlayerTable();
        }
        return;
    case kNetMsgPlayerUpdate:
        if (host && PlayerTableUpdate(NetReadPlayerRecord(*message, kNetHeaderSize)) != 0) {
            NetBroadcastPlayerTable();
        }
        return;
    case kNetMsgPlayerTable:
        // The host's broadcast is addressed to 0 and so comes back to its own handler, where it is
        // ignored: the host's table is the source.
        if (!host) {
            NetCopyPlayerTable(*message);
        }
        return;
    default:
        return;
    }
}

void InstallNetSession() {
    NetSetHandler(NetDispatchLobby);
    GetAppLayers().netPump = [] { return NetPump(); };
}

void NetSessionReset() {
    NetDirectPlayReset();
    NetSendReset();
    NetDeleteQueues();
    NetSetMode(kNetModeSingle);
    PlayerTableReset();
    // Must follow NetSendReset, which leaves no handler at all.
    NetSetHandler(NetDispatchLobby);
}
