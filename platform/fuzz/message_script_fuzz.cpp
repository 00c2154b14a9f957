/*
 * Parses arbitrary bytes as a message script and traps if the resulting messages go back in time.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Passing the size keeps embedded zero bytes in the text.
    platform::MessageScript script =
        platform::ParseMessageScript(std::string(reinterpret_cast<const char*>(data), size));
    std::uint32_t last = 0;
    for (const platform::ScriptedMessage& m : script.messages) {
        // Equal times pass: 5, 5 is accepted, 5, 3 traps.
        if (m.timeMs < last) {
            __builtin_trap(); // the run relies on time order
        }
        last = m.timeMs;
    }
    return 0;
}
