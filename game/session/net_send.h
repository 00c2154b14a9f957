#pragma once

// The one send operation: every message, in single play or over a session, goes through NetSend,
// which delivers it to this side's handler, sends it to the other sides, or both. Beside it the
// current handler and the senders of the fixed messages.
#include <cstdint>

#include "game/session/net_message.h"

inline constexpr std::uint16_t kNetGuaranteed = 1;

using NetHandler = void (*)(NetMessage* message);

// Answers the previous handler.
NetHandler NetSetHandler(NetHandler handler);
NetHandler NetGetHandler();
// Calls the current handler when there is one and the message is not null.
void NetDeliver(NetMessage* message);

// Stamps the sequence number, delivers locally a message to the local id or to 0, and sends over an
// active session what is not for the local id. 1 when delivered or sent; 0 when the send failed or the
// message reached nobody.
int NetSend(NetMessage& message, std::uint16_t flags);

// The sequence counter: the next number a sent message takes (never 0 after NetStart).
void NetSetSequence(std::uint32_t next);
std::uint32_t NetGetSequence();

// ---- Senders (from = local id unless said otherwise) ----
int NetSendControls(std::uint32_t actionMask);
int NetSendLevelLoaded();
// An empty text sends nothing; a longer text than 255 characters is cut.
int NetSendText(std::uint8_t colour, const char* text);
int NetSendTextTo(std::uint32_t from, std::uint32_t to, std::uint32_t firstSender, std::uint8_t colour,
                  const char* text);
int NetSendChunkAck();
int NetSendStandingsRequest();
int NetSendStartGame();
int NetSendBeginPlay();
int NetSendPlayCommand(std::uint16_t character, std::uint16_t argument);
// 51 to the record's player, then 52 from the host to the host carrying the record.
int NetEjectPlayer(const PlayerRecord& record);
// Message 54 from the host id to 0.
int NetBroadcastPlayerTable();
// Broadcasts only on the host.
int NetHostSendPlayerTable();

// Test reset: no handler, counter 1.
void NetSendReset();
