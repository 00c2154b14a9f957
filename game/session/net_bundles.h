#pragma once

// World records travel in two bundle messages per play step: 620 (creations and removals, guaranteed)
// and 621 (state changes and sound triggers, not guaranteed, state records repeated instead). Each holds
// two parts: the u16 at offset 20 is the first part's length, the second part runs to the end. In single
// play the parts are the records as they are; in network modes each non-empty part is a u16 raw size and
// its zero-run form.
#include <cstdint>

#include "game/session/net_message.h"

class SyncRecordSet;
class ChangeRecordList;

// Raw record bytes one bundle carries at most, so that both parts fit their u16 sizes and even
// incompressible packed parts stay within the largest message. Longer lists go in several bundles.
inline constexpr std::uint32_t kBundleRawBudget = 57344;

// Sends 620 from the event lists' creations and removals, then 621 from their state changes and sound
// triggers, and empties the lists (the state changes keep their repeats). A pair of empty lists sends
// nothing; a bundle whose buffer cannot be had sends nothing and keeps its lists for the next step. The
// character records sent are noted for the World checksum. Answers the number of messages sent.
int NetSendBundles();

// The same for given lists (any may be null, as empty).
int NetSendWorldBundle(SyncRecordSet* creations, SyncRecordSet* removals);
int NetSendStateBundle(SyncRecordSet* stateChanges, ChangeRecordList* changes);

// The sequence number the last bundle message sent here carried (0 before the first): the name both sides
// give the step that sent it.
std::uint32_t NetLastBundleSequence();

// Queues a received bundle's parts as 600 and 601 (620) or 602 and 603 (621). A first part longer than
// the message leaves nothing queued; a part that cannot be made is dropped and the other still queued.
// Answers the number of parts queued.
int NetSplitBundle(const NetMessage& message);
