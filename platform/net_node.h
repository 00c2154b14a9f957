#pragma once

// One side of a session over a Link: the host's player list, relay and join checks, the client's
// handshake, the receive queue with its system notices, and session enumeration. The Link carries
// frames between sides (UDP through ENet, or the in-process loopback). Nothing outside platform/
// includes this.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/net_wire.h"

namespace platform::detail {

struct LinkAddress {
    std::uint32_t host = 0; // IPv4, as the link gives it
    std::uint16_t port = 0;
    bool operator==(const LinkAddress&) const = default;
};

struct LinkEvent {
    enum class Kind { kConnect, kReceive, kDisconnect, kFailed };
    Kind kind = Kind::kReceive;
    std::uint32_t peer = 0;
    bool reliable = true;
    std::vector<std::uint8_t> bytes;
};

struct Datagram {
    LinkAddress from;
    std::vector<std::uint8_t> bytes;
};

class Link {
public:
    virtual ~Link() = default;
    // The side's owner, run by a loopback link while another side waits.
    virtual void SetService(std::function<void()> service) { (void)service; }
    virtual bool Listen(std::uint16_t port) = 0;
    virtual bool OpenClient() = 0;
    // The new peer's number, 0 when no connection can be started.
    virtual std::uint32_t Connect(const LinkAddress& address) = 0;
    virtual void Send(std::uint32_t peer, const std::vector<std::uint8_t>& bytes, bool reliable) = 0;
    // Ends a connection once what was sent to it has gone.
    virtual void Disconnect(std::uint32_t peer) = 0;
    virtual bool Poll(LinkEvent& event) = 0;
    // Lets the other sides answer for up to ms; false when waiting cannot bring anything more.
    virtual bool Wait(std::uint32_t ms) = 0;
    virtual bool OpenQueryPort(std::uint16_t port) = 0;
    // To the broadcast address, or to GP2_NET_HOST when it is set.
    virtual bool SendQuery(const std::vector<std::uint8_t>& bytes, std::uint16_t port) = 0;
    virtual void SendDatagram(const LinkAddress& to, const std::vector<std::uint8_t>& bytes) = 0;
    virtual bool PollDatagram(Datagram& datagram) = 0;
    // Drops every connection without a word, as a machine that vanished (loopback only).
    virtual void Vanish() {}
};

std::unique_ptr<Link> MakeEnetLink();
std::unique_ptr<Link> MakeLoopbackLink();
bool StartEnet();
void StopEnet();
void CountDroppedFrame();
bool LoopbackNetOn();
// Runs the owner of every loopback link once.
void LoopbackServiceAll();

class SessionNode final : public DirectPlay {
public:
    explicit SessionNode(std::unique_ptr<Link> link, bool enet);
    ~SessionNode() override;

    HRESULT EnumSessions(const SessionDesc& desc, std::uint32_t timeoutMs, SessionCallback callback,
                         std::uint32_t flags) override;
    HRESULT Open(const SessionDesc& desc, std::uint32_t flags) override;
    HRESULT Receive(DPID& from, DPID& to, std::uint32_t flags, void* data, std::uint32_t& size) override;
    HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t size) override;
    HRESULT GetSessionDesc(SessionDesc& desc) override;
    HRESULT SetSessionDesc(const SessionDesc& desc) override;
    HRESULT CreatePlayer(DPID& id, const std::string& shortName, std::uint32_t flags) override;
    HRESULT EnumConnections(std::uint32_t flags, ConnectionCallback callback) override;
    HRESULT InitializeConnection(const std::vector<std::uint8_t>& connection) override;

    // Handles what the link has brought.
    void Service();
    Link& GetLink() { return *link_; }

private:
    enum class Role { kNone, kHost, kClient };
    struct Player {
        DPID id = 0;
        std::string name;
        std::uint32_t peer = 0; // 0: a player of this side
    };
    struct PeerState {
        bool joined = false;
        DPID player = 0;
    };
    struct Inbound {
        DPID from = 0;
        DPID to = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Found {
        SessionDesc desc;
        LinkAddress address;
    };

    void HandleEvent(LinkEvent& event);
    void HandleHostFrame(std::uint32_t peer, const Frame& frame, bool reliable);
    void HandleClientFrame(const Frame& frame);
    void HandleDatagram(const Datagram& datagram);
    void PeerGone(std::uint32_t peer);
    void Route(DPID from, DPID to, const std::uint8_t* data, std::size_t size, bool reliable, std::uint32_t skipPeer);
    void SendFrame(std::uint32_t peer, const Frame& frame, bool reliable);
    void PushCreateNotice(DPID id, const std::string& name);
    void PushDestroyNotice(DPID id);
    void PushSessionLost();
    void SendQuery();
    bool WaitFor(const std::function<bool()>& done);
    Player* FindPlayer(DPID id);
    bool IsLocal(DPID id);
    DPID NextId();
    bool Joinable() const;

    std::unique_ptr<Link> link_;
    bool enet_ = false;
    bool connectionReady_ = false;
    Role role_ = Role::kNone;
    SessionDesc session_;
    std::vector<Player> players_;
    std::map<std::uint32_t, PeerState> peers_;
    std::uint32_t hostPeer_ = 0;
    bool connected_ = false;
    int joinState_ = 0; // 1 welcomed, -1 refused or gone
    DPID createdId_ = DPID_UNKNOWN;
    DPID nextId_ = 2;
    std::deque<Inbound> inbox_;
    bool enumerating_ = false;
    SessionCallback enumCallback_;
    Guid enumApplication_;
    std::uint32_t lastQueryMs_ = 0;
    std::vector<Found> found_;
    bool lost_ = false;
};

} // namespace platform::detail
