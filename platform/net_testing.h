#pragma once

// The test side of the session transport. The programs always use the UDP transport; tests may put
// every DirectPlay object made afterwards on an in-process loopback network instead, where any number
// of sides (a host and its clients) live in one process and find each other by enumeration.
#include "platform/net.h"

namespace platform::testing {

// DirectPlay objects made while on use the loopback network (reset by ResetAll).
void UseLoopbackNet(bool on);
// CreateDirectPlay answers null, as when the transport cannot start.
void FailNetStart(bool fail);
// A loopback side drops off without a word, as a machine that vanished: its peers see it time out.
void NetVanish(DirectPlay& side);
// Lets every loopback side handle what has reached it (as their own calls would).
void NetServiceAll();

} // namespace platform::testing
