// The in-process network of the tests: every loopback link is a machine with its own address; a
// connection is a pair of queues, a broadcast reaches every link listening on the port, and a waiting
// side lets every other side run, since all of them share one thread.
#include <algorithm>
#include <deque>
#include <map>

#include "platform/net_node.h"

namespace platform::detail {
namespace {

class LoopbackLink;

// Holds the links by plain pointer without owning them: each link adds itself when constructed and
// removes itself when destroyed.
struct LoopbackNet {
    std::vector<LoopbackLink*> links;
    std::uint32_t nextHost = 0x0100007F; // 127.0.0.1, then upwards
};

LoopbackNet& Net() {
    static LoopbackNet net;
    return net;
}

// Delivers by writing straight into the queues of the other link, so there is no delay or loss,
// and a message waits there until its owner polls.
class LoopbackLink final : public Link {
public:
    LoopbackLink() : host_(Net().nextHost) {
        Net().nextHost += 0x01000000;
        if (Net().nextHost == 0) {
            Net().nextHost = 0x0100007F;
        }
        Net().links.push_back(this);
    }
    ~LoopbackLink() override {
        // The other sides must drop their pointers to this link before it goes.
        Vanish();
        auto& links = Net().links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }

    void SetService(std::function<void()> service) override { service_ = std::move(service); }
    void Service() {
        if (service_) {
            service_();
        }
    }

    bool Listen(std::uint16_t port) override {
        // A link listens on one port at most, and an address and port pair can have one listener,
        // as with a real bind.
        if (listenPort_ != 0 || FindListener(host_, port) != nullptr) {
            return false;
        }
        listenPort_ = port;
        return true;
    }
    bool OpenClient() override { return !dead_; }
    std::uint32_t Connect(const LinkAddress& address) override {
        LoopbackLink* other = FindListener(address.host, address.port);
        if (other == nullptr || dead_) {
            return 0;
        }
        // Each side numbers its peers by itself. A host's third connection may be 3 there and 1 at
        // the client, so both ends store the other's number.
        std::uint32_t mine = nextPeer_++;
        std::uint32_t theirs = other->nextPeer_++;
        connections_[mine] = {other, theirs};
        other->connections_[theirs] = {this, mine};
        other->events_.push_back(LinkEvent{LinkEvent::Kind::kConnect, theirs, true, {}});
        // The caller gets its connect event through Poll as well, as it would over a real network,
        // although the connection already stands.
        events_.push_back(LinkEvent{LinkEvent::Kind::kConnect, mine, true, {}});
        return mine;
    }
    void Send(std::uint32_t peer, const std::vector<std::uint8_t>& bytes, bool reliable) override {
        auto it = connections_.find(peer);
        if (it != connections_.end()) {
            it->second.link->events_.push_back(LinkEvent{LinkEvent::Kind::kReceive, it->second.peer, reliable, bytes});
        }
    }
    void Disconnect(std::uint32_t peer) override {
        auto it = connections_.find(peer);
        if (it == connections_.end()) {
            return;
        }
        // Copied because erasing the entry would destroy what the iterator refers to. Only the
        // other side gets a disconnect event.
        Connection c = it->second;
        connections_.erase(it);
        c.link->connections_.erase(c.peer);
        c.link->events_.push_back(LinkEvent{LinkEvent::Kind::kDisconnect, c.peer, true, {}});
    }
    bool Poll(LinkEvent& event) override {
        if (events_.empty()) {
            return false;
        }
        event = std::move(events_.front());
        events_.pop_front();
        return true;
    }
    bool Wait(std::uint32_t) override {
        // Walks a copy because a service call may create or destroy links; IsLive then skips those
        // that have gone meanwhile.
        for (LoopbackLink* other : std::vector<LoopbackLink*>(Net().links)) {
            if (other != this && IsLive(other)) {
                other->Service();
            }
        }
        // False tells the caller that letting the others run brought nothing, so it can stop early
        // instead of sitting out its time.
        return !events_.empty() || !datagrams_.empty();
    }
    bool OpenQueryPort(std::uint16_t port) override {
        queryPort_ = port;
        return !dead_;
    }
    bool SendQuery(const std::vector<std::uint8_t>& bytes, std::uint16_t port) override {
        if (dead_) {
            return false;
        }
        for (LoopbackLink* other : Net().links) {
            if (other != this && !other->dead_ && other->queryPort_ == port) {
                // The sender's port is given as 0; SendDatagram finds its target by host alone, so
                // an answer still gets back.
                other->datagrams_.push_back(Datagram{LinkAddress{host_, 0}, bytes});
            }
        }
        return true;
    }
    void SendDatagram(const LinkAddress& to, const std::vector<std::uint8_t>& bytes) override {
        for (LoopbackLink* other : Net().links) {
            if (other->host_ == to.host && !other->dead_) {
                other->datagrams_.push_back(Datagram{LinkAddress{host_, queryPort_}, bytes});
            }
        }
    }
    bool PollDatagram(Datagram& datagram) override {
        if (datagrams_.empty()) {
            return false;
        }
        datagram = std::move(datagrams_.front());
        datagrams_.pop_front();
        return true;
    }
    // Acts like a machine dropping off the network: the other sides see disconnects, and queries
    // and new connections no longer reach it. Each Disconnect removes the first entry, which ends
    // the loop.
    void Vanish() override {
        while (!connections_.empty()) {
            Disconnect(connections_.begin()->first);
        }
        dead_ = true;
        listenPort_ = 0;
        queryPort_ = 0;
    }

    // Compares the pointer without following it, so it may be asked about a link already
    // destroyed.
    static bool IsLive(LoopbackLink* link) {
        auto& links = Net().links;
        return std::find(links.begin(), links.end(), link) != links.end();
    }

private:
    // The far end of a connection: the other link and the number this side has there.
    struct Connection {
        LoopbackLink* link = nullptr;
        std::uint32_t peer = 0;
    };
    static LoopbackLink* FindListener(std::uint32_t host, std::uint16_t port) {
        for (LoopbackLink* l : Net().links) {
            // Port 0 marks a link that does not listen, so a request for port 0 must match
            // nothing.
            if (l->host_ == host && l->listenPort_ == port && port != 0 && !l->dead_) {
                return l;
            }
        }
        return nullptr;
    }

    std::uint32_t host_;
    std::uint16_t listenPort_ = 0;
    std::uint16_t queryPort_ = 0;
    bool dead_ = false;
    std::uint32_t nextPeer_ = 1;
    std::map<std::uint32_t, Connection> connections_;
    std::deque<LinkEvent> events_;
    std::deque<Datagram> datagrams_;
    std::function<void()> service_;
};

} // namespace

std::unique_ptr<Link> MakeLoopbackLink() {
    return std::make_unique<LoopbackLink>();
}

// Gives each link one turn, over a copy of the list for the same reason as in Wait.
void LoopbackServiceAll() {
    for (LoopbackLink* link : std::vector<LoopbackLink*>(Net().links)) {
        if (LoopbackLink::IsLive(link)) {
            link->Service();
        }
    }
}

} // namespace platform::detail
