#pragma once

// A record of what the program asks its data for, so a scripted run can show that nothing it opens is
// missing. With GP2_RESOURCE_LOG naming a host file, every request appends one line there:
//   <kind> <name> found|missing
// where kind is "resource" (name "<TYPE> <id>", the type in capitals), "file" (a file opened by name) or
// "track" (a CD-audio track by number). Each distinct line is written once. Without the setting nothing is
// written and a request costs one test of a flag.
#include <string>

namespace platform {

// The setting is read at the first request after start or RequestLogReset.
bool RequestLogOn();
void RequestLogAdd(const char* kind, const std::string& name, bool found);
// Closes the log and reads the setting again at the next request (tests).
void RequestLogReset();

} // namespace platform
