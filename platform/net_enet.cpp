// The session transport over UDP: one ENet host per side (channel 0 reliable for guaranteed sends,
// channel 1 unreliable for plain ones) and plain UDP sockets for the session query and its answers.
#include <enet/enet.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/internal.h"
#include "platform/net_node.h"
#include "platform/system.h"

namespace platform::detail {
namespace {

constexpr std::size_t kChannels = 2;
constexpr std::size_t kMaxPeers = 16;
// A peer that answers nothing for this long (a killed program, a pulled cable) is gone.
constexpr enet_uint32 kTimeoutMinMs = 1000;
// With these bounds ENet gives up on a peer whose reliable data, its own pings included, stays
// unacknowledged: not before 1000 ms, and after 4000 ms at the latest.
constexpr enet_uint32 kTimeoutMaxMs = 4000;

// Counts successful StartEnet calls not yet matched by StopEnet, so that several users can share
// the one library initialisation.
int gStarted = 0;

// Wraps ENet behind Link. Callers hold small numeric ids instead of ENetPeer pointers; peers_ maps
// an id to its peer and peer->data leads back. What ENet reports is turned into LinkEvents in
// pending_, which Poll hands out one at a time. The object owns host_ and both sockets.
class EnetLink final : public Link {
public:
    ~EnetLink() override {
        if (host_ != nullptr) {
            // A courteous goodbye that does not wait: peers that miss it time out.
            for (auto& [id, peer] : peers_) {
                enet_peer_disconnect_now(peer, 0);
            }
            enet_host_flush(host_);
            enet_host_destroy(host_);
        }
        for (ENetSocket s : {querySocket_, enumSocket_}) {
            if (s != ENET_SOCKET_NULL) {
                enet_socket_destroy(s);
            }
        }
    }

    bool Listen(std::uint16_t port) override {
        // One host serves the whole life of the link, so a second Listen fails rather than
        // dropping the peers of the first.
        if (host_ != nullptr) {
            return false;
        }
        ENetAddress address{ENET_HOST_ANY, port};
        host_ = enet_host_create(&address, kMaxPeers, kChannels, 0, 0);
        if (host_ == nullptr) {
            Trace("net", "cannot bind UDP port " + std::to_string(port));
            return false;
        }
        Limit();
        return true;
    }
    bool OpenClient() override {
        if (host_ == nullptr) {
            // Without an address the host takes no fixed port. It has room for a single peer,
            // which is enough for a client that talks to its host alone.
            host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
            if (host_ != nullptr) {
                Limit();
            }
        }
        return host_ != nullptr;
    }
    std::uint32_t Connect(const LinkAddress& address) override {
        if (host_ == nullptr) {
            return 0;
        }
        ENetAddress a{address.host, address.port};
        ENetPeer* peer = enet_host_connect(host_, &a, kChannels, 0);
        if (peer == nullptr) {
            return 0;
        }
        // A limit of 0 keeps ENet's default; the two times replace its longer ones. Take does the
        // same for peers that connect from outside.
        enet_peer_timeout(peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
        return Register(peer);
    }
    void Send(std::uint32_t peer, const std::vector<std::uint8_t>& bytes, bool reliable) override {
        auto it = peers_.find(peer);
        if (it == peers_.end()) {
            return;
        }
        // The unreliable flag lets ENet split a plain message larger than the MTU into unreliable
        // fragments; without it such a message would be sent reliably.
        ENetPacket* packet = enet_packet_create(
            bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
        if (packet == nullptr) {
            return;
        }
        // ENet takes the packet over only when the send succeeds. It fails, for example, while the
        // peer is still connecting or already leaving, and then the packet must be freed here.
        if (enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0) {
            enet_packet_destroy(packet);
            return;
        }
        // ENet only queues the packet, so without the flush it would wait for the next service
        // call.
        enet_host_flush(host_);
    }
    void Disconnect(std::uint32_t peer) override {
        auto it = peers_.find(peer);
        if (it != peers_.end()) {
            // The later form lets packets already queued go out first, so a last message sent just
            // before still arrives. The entry stays in peers_ until ENet reports the disconnect.
            enet_peer_disconnect_later(it->second, 0);
            enet_host_flush(host_);
        }
    }
    bool Poll(LinkEvent& event) override {
        // ENet is asked again only once the earlier events are used up, which keeps them in order.
        if (pending_.empty() && host_ != nullptr) {
            ServiceOnce(0);
        }
        if (pending_.empty()) {
            return false;
        }
        event = std::move(pending_.front());
        pending_.pop_front();
        return true;
    }
    bool Wait(std::uint32_t ms) override {
        // Before a session is open only the query socket can bring anything.
        if (host_ == nullptr) {
            SleepMs(ms);
        } else {
            ServiceOnce(ms);
        }
        // More can arrive at any time on a real network, so the caller is told to go on until its
        // own time runs out.
        return true;
    }
    bool OpenQueryPort(std::uint16_t port) override {
        if (querySocket_ != ENET_SOCKET_NULL) {
            return true;
        }
        querySocket_ = OpenSocket(port);
        if (querySocket_ == ENET_SOCKET_NULL) {
            Trace("net", "cannot bind UDP query port " + std::to_string(port));
        }
        return querySocket_ != ENET_SOCKET_NULL;
    }
    bool SendQuery(const std::vector<std::uint8_t>& bytes, std::uint16_t port) override {
        if (enumSocket_ == ENET_SOCKET_NULL) {
            // Port 0 lets the system choose a free one. Answers come back to this same socket,
            // where PollDatagram reads them.
            enumSocket_ = OpenSocket(0);
            if (enumSocket_ == ENET_SOCKET_NULL) {
                return false;
            }
        }
        ENetAddress to{ENET_HOST_BROADCAST, port};
        // A set, non-empty variable sends the query to that one host instead of broadcasting it,
        // which reaches hosts outside the local network.
        if (const char* host = std::getenv("GP2_NET_HOST"); host != nullptr && *host != '\0') {
            if (enet_address_set_host(&to, host) != 0) {
                Trace("net", std::string("cannot resolve GP2_NET_HOST ") + host);
                return false;
            }
        }
        ENetBuffer buffer{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        return enet_socket_send(enumSocket_, &to, &buffer, 1) > 0;
    }
    void SendDatagram(const LinkAddress& to, const std::vector<std::uint8_t>& bytes) override {
        if (querySocket_ == ENET_SOCKET_NULL) {
            return;
        }
        ENetAddress a{to.host, to.port};
        ENetBuffer buffer{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        enet_socket_send(querySocket_, &a, &buffer, 1);
    }
    // Takes one datagram per call, from the query socket first, so a caller repeats it until it
    // returns false. Nothing waiting, an error and an empty datagram all count as nothing
    // received.
    bool PollDatagram(Datagram& datagram) override {
        for (ENetSocket s : {querySocket_, enumSocket_}) {
            if (s == ENET_SOCKET_NULL) {
                continue;
            }
            std::uint8_t bytes[512];
            ENetBuffer buffer{bytes, sizeof bytes};
            ENetAddress from{};
            int n = enet_socket_receive(s, &from, &buffer, 1);
            if (n > 0) {
                datagram.from = LinkAddress{from.host, from.port};
                datagram.bytes.assign(bytes, bytes + n);
                return true;
            }
        }
        return false;
    }

private:
    // Makes ENet refuse messages larger than the biggest payload plus its data header, in both
    // directions.
    void Limit() { host_->maximumPacketSize = kNetMaxMessage + kDataHeaderSize; }
    static ENetSocket OpenSocket(std::uint16_t port) {
        ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (s == ENET_SOCKET_NULL) {
            return s;
        }
        // PollDatagram is called until nothing is left, so a blocking socket would hang the caller
        // there.
        enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
        // Systems refuse to send to the broadcast address unless the socket has asked for it.
        enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
        ENetAddress address{ENET_HOST_ANY, port};
        if (enet_socket_bind(s, &address) != 0) {
            enet_socket_destroy(s);
            return ENET_SOCKET_NULL;
        }
        return s;
    }
    std::uint32_t Register(ENetPeer* peer) {
        std::uint32_t id = nextPeer_++;
        peers_[id] = peer;
        peer->data = reinterpret_cast<void*>(std::uintptr_t(id));
        return id;
    }
    // Waits up to ms for a first event, then takes what ENet already has queued without waiting
    // again. Needs host_ to be set.
    void ServiceOnce(std::uint32_t ms) {
        ENetEvent e;
        int result = enet_host_service(host_, &e, ms);
        while (result > 0) {
            Take(e);
            result = enet_host_check_events(host_, &e);
        }
        // The failure belongs to no single peer, so the event carries peer 0.
        if (result < 0) {
            pending_.push_back(LinkEvent{LinkEvent::Kind::kFailed, 0, true, {}});
        }
    }
    void Take(ENetEvent& e) {
        std::uint32_t id = std::uint32_t(reinterpret_cast<std::uintptr_t>(e.peer->data));
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // Peers from Connect already carry their id; an incoming one still has 0 and gets its
            // id here.
            if (id == 0) {
                enet_peer_timeout(e.peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
                id = Register(e.peer);
            }
            pending_.push_back(LinkEvent{LinkEvent::Kind::kConnect, id, true, {}});
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (id != 0) {
                pending_.push_back(
                    LinkEvent{LinkEvent::Kind::kReceive, id, e.channelID == 0,
                              std::vector<std::uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength)});
            }
            // A received packet belongs to the receiver, so it is freed even when its peer is
            // unknown.
            enet_packet_destroy(e.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (id != 0) {
                peers_.erase(id);
                // ENet reuses its peer slots. A leftover id would make the next newcomer in this
                // slot pass for the old peer and skip Register.
                e.peer->data = nullptr;
                pending_.push_back(LinkEvent{LinkEvent::Kind::kDisconnect, id, true, {}});
            }
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }

    ENetHost* host_ = nullptr;
    ENetSocket querySocket_ = ENET_SOCKET_NULL;
    ENetSocket enumSocket_ = ENET_SOCKET_NULL;
    std::map<std::uint32_t, ENetPeer*> peers_;
    // Starts at 1 because 0 means no peer, both in peer->data and as the result of a failed
    // Connect.
    std::uint32_t nextPeer_ = 1;
    std::deque<LinkEvent> pending_;
};

} // namespace

std::unique_ptr<Link> MakeEnetLink() {
    return std::make_unique<EnetLink>();
}

bool StartEnet() {
    // Only the first start initialises the library, and a failure leaves the count at 0 so that a
    // later call tries again.
    if (gStarted == 0 && enet_initialize() != 0) {
        return false;
    }
    ++gStarted;
    return true;
}

void StopEnet() {
    if (gStarted > 0 && --gStarted == 0) {
        enet_deinitialize();
    }
}

} // namespace platform::detail
