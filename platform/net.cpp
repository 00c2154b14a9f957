/*
 * Chooses the transport behind a DirectPlay object and holds the settings around it: ports, GUIDs
 * and the dropped-frame count. CreateDirectPlay reads two test switches at each call, so they must
 * be set before the object is made; changing them later does not alter an existing one.
 */
#include "platform/net.h"

#include <cstdlib>
#include <random>

#include "platform/internal.h"
#include "platform/net_node.h"
#include "platform/net_testing.h"

namespace platform {
namespace {

std::uint32_t gDroppedFrames = 0;
bool gLoopback = false;
bool gFailStart = false;

} // namespace

// Writes the first three fields low byte first, whatever the machine's byte order: data1
// 0x36E95EE0 becomes E0 5E E9 36. data4 is copied as it stands.
Guid MakeGuid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::array<std::uint8_t, 8>& data4) {
    Guid g;
    for (int i = 0; i < 4; ++i) {
        g.bytes[std::size_t(i)] = std::uint8_t(data1 >> (8 * i));
    }
    g.bytes[4] = std::uint8_t(data2);
    g.bytes[5] = std::uint8_t(data2 >> 8);
    g.bytes[6] = std::uint8_t(data3);
    g.bytes[7] = std::uint8_t(data3 >> 8);
    for (std::size_t i = 0; i < 8; ++i) {
        g.bytes[8 + i] = data4[i];
    }
    return g;
}

Guid RandomGuid() {
    static std::random_device device;
    Guid g;
    for (std::size_t i = 0; i < g.bytes.size(); i += 4) {
        std::uint32_t v = device();
        for (std::size_t k = 0; k < 4; ++k) {
            g.bytes[i + k] = std::uint8_t(v >> (8 * k));
        }
    }
    return g;
}

Guid ProviderTcpIp() {
    return MakeGuid(0x36E95EE0, 0x8577, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82});
}

Guid ProviderIpx() {
    return MakeGuid(0x685BC400, 0x9D2C, 0x11CF, {0xA9, 0xCD, 0x00, 0xAA, 0x00, 0x68, 0x86, 0xE3});
}

// The variable is read at every call and must be a whole decimal number from 1 to 65534. Values
// such as 0, 65535 or 12x fall back to kNetDefaultPort.
std::uint16_t NetGamePort() {
    if (const char* env = std::getenv("GP2_NET_PORT"); env != nullptr && *env != '\0') {
        char* end = nullptr;
        long port = std::strtol(env, &end, 10);
        // The query port sits one above, so the game port leaves room for it.
        if (end != env && *end == '\0' && port > 0 && port < 65535) {
            return std::uint16_t(port);
        }
    }
    return kNetDefaultPort;
}

std::uint16_t NetQueryPort() {
    return std::uint16_t(NetGamePort() + 1);
}

std::uint32_t NetDroppedFrames() {
    return gDroppedFrames;
}

// A forced failure wins over loopback, and loopback answers before ENet is started.
std::unique_ptr<DirectPlay> CreateDirectPlay() {
    if (gFailStart) {
        detail::Trace("net", "transport refused by test");
        return nullptr;
    }
    if (gLoopback) {
        return std::make_unique<detail::SessionNode>(detail::MakeLoopbackLink(), false);
    }
    if (!detail::StartEnet()) {
        detail::Trace("net", "ENet could not start");
        return nullptr;
    }
    detail::Trace("net", "ENet");
    return std::make_unique<detail::SessionNode>(detail::MakeEnetLink(), true);
}

namespace detail {

void CountDroppedFrame() {
    ++gDroppedFrames;
}

bool LoopbackNetOn() {
    return gLoopback;
}

} // namespace detail

namespace testing {

void UseLoopbackNet(bool on) {
    gLoopback = on;
}

void FailNetStart(bool fail) {
    gFailStart = fail;
}

// Does nothing when the object is not a SessionNode.
void NetVanish(DirectPlay& side) {
    if (auto* node = dynamic_cast<detail::SessionNode*>(&side)) {
        node->GetLink().Vanish();
    }
}

void NetServiceAll() {
    detail::LoopbackServiceAll();
}

} // namespace testing

} // namespace platform
