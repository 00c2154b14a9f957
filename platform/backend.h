#pragma once

// Every service has a real backend and a headless one. The choice is made once, at first use:
// headless when GP2_HEADLESS=1 is set or when no display can be opened. A named display that cannot be
// reached counts as none, even where SDL would start a driver that shows nothing instead.
#include <string>

namespace platform {

bool IsHeadless();
// Why the run is headless ("GP2_HEADLESS=1", "no display could be opened ..."); empty with a display.
const std::string& HeadlessReason();

// Tests and tools may force the choice before any service starts.
void ForceHeadless(bool headless);
// Tests: the choice is made again at the next IsHeadless, from the environment as it is then.
void ResetHeadlessChoice();

} // namespace platform
