// The transport's decoders of the session query, its answer and the frames between sides take any
// bytes; what they accept encodes back to something they read the same way.
#include <cstddef>
#include <cstdint>

#include "platform/net_wire.h"

using namespace platform::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Guid app;
    if (DecodeQuery(data, size, app)) {
        auto again = EncodeQuery(app);
        platform::Guid back;
        if (!DecodeQuery(again.data(), again.size(), back) || back != app) {
            __builtin_trap();
        }
    }
    SessionAnswer answer;
    if (DecodeAnswer(data, size, answer)) {
        auto again = EncodeAnswer(answer);
        SessionAnswer back;
        if (!DecodeAnswer(again.data(), again.size(), back) || back.name != answer.name ||
            back.instance != answer.instance || back.port != answer.port) {
            __builtin_trap();
        }
    }
    Frame frame;
    if (DecodeFrame(data, size, frame)) {
        auto again = EncodeFrame(frame);
        Frame back;
        if (!DecodeFrame(again.data(), again.size(), back) || back.kind != frame.kind || back.id != frame.id ||
            back.to != frame.to || back.name != frame.name || back.payloadSize != frame.payloadSize) {
            __builtin_trap();
        }
    }
    return 0;
}
