#pragma once

// Every service has a real backend and a headless one. The choice is made once, at first use:
// headless when GP2_HEADLESS=1 is set or when no display can be opened.
namespace platform {

bool IsHeadless();

// Tests and tools may force the choice before any service starts.
void ForceHeadless(bool headless);

} // namespace platform
