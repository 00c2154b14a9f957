// A stranger on the loopback network finds a host by its query and connects; the fuzzer's bytes are
// the frames it then sends (each a length byte and that many bytes; a join gets the real session's GUID). The host
// never lets in more players than its maximum and keeps answering.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net.h"
#include "platform/net_node.h"
#include "platform/net_testing.h"
#include "platform/net_wire.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testing::UseLoopbackNet(true);
    std::unique_ptr<DirectPlay> host = CreateDirectPlay();
    const Guid provider = ProviderTcpIp();
    std::vector<std::uint8_t> tcp(provider.bytes.begin(), provider.bytes.end());
    host->InitializeConnection(tcp);
    SessionDesc desc;
    desc.application = MakeGuid(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    desc.maxPlayers = 3;
    desc.name = "Fuzz";
    if (host->Open(desc, DPOPEN_CREATE) != DP_OK) {
        __builtin_trap();
    }
    DPID hostId = 0;
    host->CreatePlayer(hostId, "Host", DPPLAYER_SERVERPLAYER);

    std::unique_ptr<detail::Link> stranger = detail::MakeLoopbackLink();
    stranger->OpenClient();
    stranger->SendQuery(detail::EncodeQuery(desc.application), NetQueryPort());
    testing::NetServiceAll();
    detail::Datagram answer;
    detail::SessionAnswer a;
    if (!stranger->PollDatagram(answer) || !detail::DecodeAnswer(answer.bytes.data(), answer.bytes.size(), a)) {
        __builtin_trap();
    }
    std::uint32_t peer = stranger->Connect(detail::LinkAddress{answer.from.host, a.port});
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = data[at++];
        n = n < size - at ? n : size - at;
        std::vector<std::uint8_t> frame(data + at, data + at + n);
        // A join names the session the stranger found: the fuzzer cannot guess its random GUID.
        if (n == 33 && frame[0] == std::uint8_t(detail::FrameKind::kJoin)) {
            std::copy(a.instance.bytes.begin(), a.instance.bytes.end(), frame.begin() + 1);
        }
        stranger->Send(peer, frame, (n & 1) == 0);
        at += n;
        testing::NetServiceAll();
        detail::LinkEvent event;
        while (stranger->Poll(event)) {
        }
    }
    std::vector<std::uint8_t> buffer(kNetMaxMessage);
    DPID from = 0;
    DPID to = 0;
    std::uint32_t got = std::uint32_t(buffer.size());
    while (host->Receive(from, to, DPRECEIVE_ALL, buffer.data(), got) == DP_OK) {
        got = std::uint32_t(buffer.size());
    }
    SessionDesc now;
    if (host->GetSessionDesc(now) != DP_OK || now.currentPlayers > now.maxPlayers || now.currentPlayers < 1) {
        __builtin_trap();
    }
    stranger.reset();
    host.reset();
    testing::UseLoopbackNet(false);
    return 0;
}
