#pragma once

// The host's table of eight player slots that the lobby shows, and its copy on the clients
// (message 54). A slot counts when it is open and taken.
#include <cstdint>

#include "game/session/net_message.h"

// Every slot open, none taken.
void PlayerTableReset();

// Refused (0) outside 0-7 or for a taken slot.
int NetSetSlotOpen(int slot, int open);
int NetIsSlotOpen(int slot);
int NetIsSlotTaken(int slot);
int NetCountPlayers();
// The first open, taken slot holding the id; -1 when none.
int NetFindPlayerSlot(std::uint32_t playerId);
// The record of an open, taken slot, else null.
const PlayerRecord* NetGetPlayerRecord(int slot);

// The first open, free slot takes the record; -1 when the id is already there or no slot is free.
int PlayerTableAdd(const PlayerRecord& record);
// The slot of the id stops being taken (its record stays); 0 when the id is not there.
int PlayerTableRemove(std::uint32_t playerId);
// Overwrites the record of the id's slot whole; 0 when the id is not there.
int PlayerTableUpdate(const PlayerRecord& record);

// Message 54 of the table: 54 + 76 n bytes, the records of the counted slots in slot order.
NetMessageBuffer PlayerTableMessage(std::uint32_t from);
// A client takes open[8] and taken[8], then a record for each counted slot while the message holds
// one; a counted slot without its record is no longer taken.
void NetCopyPlayerTable(const NetMessage& message);
