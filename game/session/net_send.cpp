/*
 * Builds the fixed messages and passes them through NetSend, which numbers each one and picks its
 * route: this side's handler, the transport, or both. The handler and the sequence counter are
 * shared state for the whole program. Because a host's message to itself goes straight to the
 * handler, the same senders serve single play and a session.
 */
#include "game/session/net_send.h"

#include <cstring>

#include "game/session/net_directplay.h"
#include "game/session/player_table.h"

namespace {

NetHandler gHandler = nullptr;
std::uint32_t gSequence = 1;

// For messages that are a bare header: the type alone tells the receiver what to do, and the send
// is guaranteed.
int SendEmpty(std::uint32_t type, std::uint32_t from, std::uint32_t to) {
    NetMessageBuffer buffer = NetMakeMessage(type, from, to, kNetHeaderSize);
    NetMessage m = buffer.View();
    return NetSend(m, kNetGuaranteed);
}

} // namespace

NetHandler NetSetHandler(NetHandler handler) {
    NetHandler previous = gHandler;
    gHandler = handler;
    return previous;
}

NetHandler NetGetHandler() {
    return gHandler;
}

void NetDeliver(NetMessage* message) {
    if (gHandler != nullptr && message != nullptr) {
        gHandler(message);
    }
}

int NetSend(NetMessage& message, std::uint16_t flags) {
    // Stamped before any delivery, so the local handler and the other sides see the same number.
    // The counter moves on even when the send then fails.
    NetPutU32(message, kNetSequenceOffset, gSequence++);
    std::uint32_t to = NetGetU32(message, kNetToOffset);
    std::uint32_t local = NetGetLocalId();
    int result = 0;
    // With local id 5, a message to 5 stays here, one to 9 goes only to the transport, and one to
    // 0 takes both routes. The local id is read before the handler runs but the session is tested
    // after it, so a handler that stops networking also prevents the transport send.
    if (to == local || to == kNetToAll) {
        NetDeliver(&message);
        result = 1;
    }
    // The transport never hands a sender its own message, so a message to 0 reaches it once.
    if (NetIsActive() != 0 && to != local) {
        // For a message to 0 the transport's result replaces the 1 from the local delivery.
        result = NetSendRaw(message, flags);
    }
    return result;
}

void NetSetSequence(std::uint32_t next) {
    gSequence = next;
}

std::uint32_t NetGetSequence() {
    return gSequence;
}

int NetSendControls(std::uint32_t actionMask) {
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgControls, NetGetLocalId(), NetGetHostId(), kControlsMessageSize);
    NetMessage m = buffer.View();
    NetPutU32(m, kNetHeaderSize, actionMask);
    return NetSend(m, 0);
}

int NetSendLevelLoaded() {
    return SendEmpty(kNetMsgLevelLoaded, NetGetLocalId(), NetGetHostId());
}

int NetSendText(std::uint8_t colour, const char* text) {
    return NetSendTextTo(NetGetLocalId(), NetGetHostId(), NetGetLocalId(), colour, text);
}

int NetSendTextTo(std::uint32_t from, std::uint32_t to, std::uint32_t firstSender, std::uint8_t colour,
                  const char* text) {
    // Counts at most kTextMaxLength characters. The terminator is not sent: "Hi" adds 2 bytes to
    // the fixed size, so the text's length follows from the message size.
    std::size_t t = text != nullptr ? strnlen(text, kTextMaxLength) : 0;
    if (t == 0) {
        return 0;
    }
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgText, from, to, kTextFixedSize + std::uint32_t(t));
    NetMessage m = buffer.View();
    NetPutU32(m, kNetHeaderSize, firstSender);
    m.bytes[kNetHeaderSize + 4] = colour;
    std::memcpy(m.bytes + kTextOffset, text, t);
    return NetSend(m, 0);
}

int NetSendChunkAck() {
    return SendEmpty(kNetMsgChunkAck, NetGetLocalId(), NetGetHostId());
}

int NetSendStandingsRequest() {
    return SendEmpty(kNetMsgStandingsRequest, NetGetLocalId(), NetGetHostId());
}

int NetSendStartGame() {
    return SendEmpty(kNetMsgStartGame, NetGetHostId(), kNetToOthers);
}

int NetSendBeginPlay() {
    return SendEmpty(kNetMsgBeginPlay, NetGetHostId(), kNetToOthers);
}

int NetSendPlayCommand(std::uint16_t character, std::uint16_t argument) {
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgPlayCommand, NetGetHostId(), kNetToOthers, kPlayCommandSize);
    NetMessage m = buffer.View();
    NetPutU16(m, kNetHeaderSize, character);
    NetPutU16(m, kNetHeaderSize + 2, argument);
    return NetSend(m, kNetGuaranteed);
}

int NetEjectPlayer(const PlayerRecord& record) {
    // Both messages are sent even if the first fails, and the answer is 1 only when both went out.
    // On a host whose handler is NetDispatchLobby, the second one removes the record and
    // broadcasts the new table.
    int refused = SendEmpty(kNetMsgRefused, NetGetHostId(), record.id);
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgPlayerLeft, NetGetHostId(), NetGetHostId(), kPlayerMessageSize);
    NetMessage m = buffer.View();
    NetPutPlayerRecord(m, kNetHeaderSize, record);
    int left = NetSend(m, kNetGuaranteed);
    return refused != 0 && left != 0 ? 1 : 0;
}

int NetBroadcastPlayerTable() {
    NetMessageBuffer buffer = PlayerTableMessage(NetGetHostId());
    NetMessage m = buffer.View();
    return NetSend(m, kNetGuaranteed);
}

int NetHostSendPlayerTable() {
    return NetIsHost() ? NetBroadcastPlayerTable() : 0;
}

void NetSendReset() {
    gHandler = nullptr;
    gSequence = 1;
}
