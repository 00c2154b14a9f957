/*
 * Runs one side of a game session, as host or as client, over a Link that carries the bytes.
 * Clients talk to the host alone, which admits them, hands out player ids and relays their
 * messages. Nothing runs in the background: Service drains the link, the handlers turn events and
 * datagrams into state changes or inbox_ entries, and Receive hands those out.
 * InitializeConnection must succeed before a search or Open, a client needs EnumSessions to have
 * found the session it joins, and a player must exist before Send accepts it as sender.
 */
#include "platform/net_node.h"

#include <algorithm>
#include <cstring>

#include "platform/system.h"

namespace platform::detail {
namespace {

// A join or a player creation waits this long for the host's answer; the link is serviced in steps.
constexpr std::uint32_t kAnswerWaitMs = 3000;
// Short steps let an answer be noticed soon after it arrives.
constexpr std::uint32_t kWaitStepMs = 10;
// An asynchronous enumeration asks again this often, so hosts that start later are found.
constexpr std::uint32_t kQueryRepeatMs = 1000;

// Writes the lowest byte first whatever the machine's own order: 0x11223344 becomes 44 33 22 11.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(v >> (8 * i)));
    }
}

Frame MakeFrame(FrameKind kind, DPID id = 0, const std::string& name = {}) {
    Frame f;
    f.kind = kind;
    f.id = id;
    f.name = name;
    return f;
}

// The frame keeps only a pointer to the payload, so the caller's bytes must stay alive until it is
// encoded.
Frame DataFrame(DPID from, DPID to, const std::uint8_t* payload, std::size_t size) {
    Frame f = MakeFrame(FrameKind::kData, from);
    f.to = to;
    f.payload = payload;
    f.payloadSize = size;
    return f;
}

} // namespace

SessionNode::SessionNode(std::unique_ptr<Link> link, bool enet) : link_(std::move(link)), enet_(enet) {
    // Lets a link run this node while another one waits, which the loopback network needs because
    // its nodes share one thread.
    link_->SetService([this] { Service(); });
}

SessionNode::~SessionNode() {
    // Peers learn of the departure from the link; the link goes before the transport stops.
    link_->SetService(nullptr);
    // Reset by hand because members are destroyed only after this body, and the link still needs
    // ENet to say goodbye.
    link_.reset();
    if (enet_) {
        StopEnet();
    }
}

// With maxPlayers 4 and three players this holds; a fourth player makes it false. Peers that have
// joined but have no player yet are not counted.
bool SessionNode::Joinable() const {
    return (session_.flags & (DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED)) == 0 &&
           players_.size() < std::min<std::uint32_t>(session_.maxPlayers, kNetMaxPlayers);
}

SessionNode::Player* SessionNode::FindPlayer(DPID id) {
    for (Player& p : players_) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

// A player with peer 0 lives on this side. A client further accepts only the id the host gave it,
// so Send cannot speak for anyone else.
bool SessionNode::IsLocal(DPID id) {
    Player* p = FindPlayer(id);
    return p != nullptr && p->peer == 0 && (role_ == Role::kHost || id == createdId_);
}

// Ids are never 0 (the system), 20 (the session layer's "all others") or DPID_UNKNOWN; 1 is the
// server player's.
DPID SessionNode::NextId() {
    // The counter may come round to ids still in use, so each candidate is also checked against
    // the players.
    for (;;) {
        DPID id = nextId_++;
        if (id == 0 || id == DPID_SERVERPLAYER || id == 20 || id == DPID_UNKNOWN) {
            continue;
        }
        if (FindPlayer(id) == nullptr) {
            return id;
        }
    }
}

void SessionNode::SendFrame(std::uint32_t peer, const Frame& frame, bool reliable) {
    link_->Send(peer, EncodeFrame(frame), reliable);
}

// Builds a system message of three 32-bit numbers, then the name and a closing zero. The name
// "Bob" gives 12 + 4 = 16 bytes.
void SessionNode::PushCreateNotice(DPID id, const std::string& name) {
    Inbound in;
    PutU32(in.bytes, DPSYS_CREATEPLAYERORGROUP);
    PutU32(in.bytes, DPPLAYERTYPE_PLAYER);
    PutU32(in.bytes, id);
    std::size_t n = std::min<std::size_t>(name.size(), kNetNameSize - 1);
    in.bytes.insert(in.bytes.end(), name.begin(), name.begin() + std::ptrdiff_t(n));
    in.bytes.push_back(0);
    inbox_.push_back(std::move(in));
}

void SessionNode::PushDestroyNotice(DPID id) {
    Inbound in;
    PutU32(in.bytes, DPSYS_DESTROYPLAYERORGROUP);
    PutU32(in.bytes, DPPLAYERTYPE_PLAYER);
    PutU32(in.bytes, id);
    inbox_.push_back(std::move(in));
}

void SessionNode::PushSessionLost() {
    // The link may report its failure again on later polls; the flag keeps it to one notice.
    if (lost_) {
        return;
    }
    lost_ = true;
    Inbound in;
    PutU32(in.bytes, DPSYS_SESSIONLOST);
    inbox_.push_back(std::move(in));
}

// The node moves forward only through this call, made by Receive, the waiting loops and the link's
// callback. It empties both queues before returning.
void SessionNode::Service() {
    LinkEvent event;
    while (link_->Poll(event)) {
        HandleEvent(event);
    }
    Datagram datagram;
    while (link_->PollDatagram(datagram)) {
        HandleDatagram(datagram);
    }
    if (enumerating_ && TimeMs() - lastQueryMs_ >= kQueryRepeatMs) {
        SendQuery();
    }
}

void SessionNode::HandleEvent(LinkEvent& event) {
    switch (event.kind) {
    case LinkEvent::Kind::kConnect:
        if (role_ == Role::kHost) {
            // A new peer starts without having joined and without a player; its first frame
            // decides whether it may stay.
            peers_[event.peer] = PeerState{};
        } else if (role_ == Role::kClient && event.peer == hostPeer_) {
            // Open waits for this before it sends the join, since a frame sent earlier would be
            // lost.
            connected_ = true;
        }
        break;
    case LinkEvent::Kind::kReceive: {
        Frame frame;
        if (!DecodeFrame(event.bytes.data(), event.bytes.size(), frame)) {
            CountDroppedFrame();
            break;
        }
        if (role_ == Role::kHost) {
            HandleHostFrame(event.peer, frame, event.reliable);
        } else if (role_ == Role::kClient && event.peer == hostPeer_) {
            HandleClientFrame(frame);
        } else {
            CountDroppedFrame();
        }
        break;
    }
    case LinkEvent::Kind::kDisconnect:
        PeerGone(event.peer);
        break;
    case LinkEvent::Kind::kFailed:
        // Peer 0 marks trouble with the link itself. A host reports the session as lost, while a
        // client learns of its end through the disconnect.
        if (role_ == Role::kHost) {
            PushSessionLost();
        }
        break;
    }
}

// A peer goes through three stages: connected, joined, and owner of one player. Frames that do not
// fit the stage are counted and dropped, and before the join they also cost the connection.
void SessionNode::HandleHostFrame(std::uint32_t peer, const Frame& frame, bool reliable) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        CountDroppedFrame();
        return;
    }
    PeerState& state = it->second;
    if (!state.joined) {
        if (frame.kind != FrameKind::kJoin) {
            CountDroppedFrame();
            link_->Disconnect(peer);
            peers_.erase(it);
            return;
        }
        // The join must name this very session and application, and the session must still have
        // room.
        if (frame.instance != session_.instance || frame.application != session_.application || !Joinable()) {
            SendFrame(peer, MakeFrame(FrameKind::kRefuse), true);
            // Disconnecting after the send still lets the refusal go out; the peer is forgotten
            // here at once, so its later disconnect event finds nothing.
            link_->Disconnect(peer);
            peers_.erase(it);
            return;
        }
        state.joined = true;
        Frame welcome = MakeFrame(FrameKind::kWelcome, 0, session_.name);
        welcome.instance = session_.instance;
        welcome.flags = session_.flags;
        welcome.maxPlayers = std::uint16_t(session_.maxPlayers);
        welcome.currentPlayers = std::uint16_t(players_.size());
        SendFrame(peer, welcome, true);
        return;
    }
    switch (frame.kind) {
    case FrameKind::kCreatePlayer: {
        // Room is checked again because several peers may have joined while one place was left. Id
        // 0 tells the client no, as it does for a second player from the same peer.
        if (state.player != 0 || !Joinable()) {
            SendFrame(peer, MakeFrame(FrameKind::kPlayerCreated, 0), true);
            return;
        }
        DPID id = NextId();
        players_.push_back(Player{id, frame.name, peer});
        state.player = id;
        // The new id goes out before the notices, so the client knows its own player before it
        // hears of others.
        SendFrame(peer, MakeFrame(FrameKind::kPlayerCreated, id), true);
        // The newcomer learns of the players already there, the others of the newcomer.
        for (const Player& p : players_) {
            // The host's own players are left out here: the client enters the server player by
            // itself on the welcome.
            if (p.peer != 0 && p.peer != peer) {
                SendFrame(peer, MakeFrame(FrameKind::kNoticeCreate, p.id, p.name), true);
            }
        }
        PushCreateNotice(id, frame.name);
        for (auto& [other, otherState] : peers_) {
            // Peers without a player get no notice now; they receive the whole list when they
            // create theirs.
            if (other != peer && otherState.player != 0) {
                SendFrame(other, MakeFrame(FrameKind::kNoticeCreate, id, frame.name), true);
            }
        }
        return;
    }
    case FrameKind::kData:
        // The sender is the peer's own player, whatever else a frame may claim.
        if (state.player == 0 || frame.id != state.player || frame.to == state.player) {
            CountDroppedFrame();
            return;
        }
        Route(state.player, frame.to, frame.payload, frame.payloadSize, reliable, peer);
        return;
    default:
        CountDroppedFrame();
        return;
    }
}

// Host side: hands a message to its destination, never back to the peer it came from.
void SessionNode::Route(DPID from, DPID to, const std::uint8_t* data, std::size_t size, bool reliable,
                        std::uint32_t skipPeer) {
    // Copies the bytes, since data belongs to the caller and the message stays in the inbox until
    // Receive. The entry names the local player as receiver, even when the message went to all.
    auto local = [&](DPID id) { inbox_.push_back(Inbound{from, id, std::vector<std::uint8_t>(data, data + size)}); };
    Frame frame = DataFrame(from, to, data, size);
    // Encoded once and reused for each remote receiver.
    std::vector<std::uint8_t> bytes = EncodeFrame(frame);
    if (to == DPID_ALLPLAYERS) {
        for (const Player& p : players_) {
            if (p.id == from) {
                continue;
            }
            if (p.peer == 0) {
                local(p.id);
            } else if (p.peer != skipPeer) {
                link_->Send(p.peer, bytes, reliable);
            }
        }
        return;
    }
    Player* target = FindPlayer(to);
    if (target == nullptr) {
        CountDroppedFrame();
    } else if (target->peer == 0) {
        local(to);
    } else {
        link_->Send(target->peer, bytes, reliable);
    }
}

void SessionNode::HandleClientFrame(const Frame& frame) {
    switch (frame.kind) {
    case FrameKind::kWelcome:
        // Only the first answer counts; a second welcome must not add the server player again.
        if (joinState_ == 0) {
            joinState_ = 1;
            session_.instance = frame.instance;
            session_.flags = frame.flags;
            session_.maxPlayers = frame.maxPlayers;
            session_.currentPlayers = frame.currentPlayers;
            session_.name = frame.name;
            // Players with a non-zero peer are remote. This one gives the host a place in the list
            // without a notice.
            players_.push_back(Player{DPID_SERVERPLAYER, "", hostPeer_});
        }
        break;
    case FrameKind::kRefuse:
        joinState_ = -1;
        break;
    case FrameKind::kPlayerCreated:
        // DPID_UNKNOWN means no answer yet and 0 means refused, so the first answer stands.
        if (createdId_ == DPID_UNKNOWN) {
            createdId_ = frame.id;
        }
        break;
    case FrameKind::kData:
        if (frame.to == DPID_ALLPLAYERS || frame.to == createdId_) {
            // The payload is copied because the frame only points to it, while the inbox keeps the
            // message for later.
            inbox_.push_back(Inbound{frame.id, frame.to,
                                     std::vector<std::uint8_t>(frame.payload, frame.payload + frame.payloadSize)});
        } else {
            CountDroppedFrame();
        }
        break;
    case FrameKind::kNoticeCreate:
        // An id already known is ignored, so a repeated notice gives the game no second message.
        if (FindPlayer(frame.id) == nullptr && frame.id != 0) {
            players_.push_back(Player{frame.id, frame.name, hostPeer_});
            PushCreateNotice(frame.id, frame.name);
        }
        break;
    case FrameKind::kNoticeDestroy:
        // The client's own player has peer 0 and cannot be removed by a notice.
        if (Player* p = FindPlayer(frame.id); p != nullptr && p->peer != 0) {
            // The distance from the start of the vector gives the index of the entry; p is not
            // valid after the erase.
            players_.erase(players_.begin() + (p - players_.data()));
            PushDestroyNotice(frame.id);
        }
        break;
    default:
        CountDroppedFrame();
        break;
    }
}

void SessionNode::PeerGone(std::uint32_t peer) {
    if (role_ == Role::kHost) {
        auto it = peers_.find(peer);
        // A peer turned away in HandleHostFrame was removed there, so its disconnect ends here.
        if (it == peers_.end()) {
            return;
        }
        DPID id = it->second.player;
        // Removed before the notices go out, so that none is sent to the peer that left.
        peers_.erase(it);
        if (id == 0) {
            return;
        }
        players_.erase(std::remove_if(players_.begin(), players_.end(), [&](const Player& p) { return p.id == id; }),
                       players_.end());
        PushDestroyNotice(id);
        for (auto& [other, state] : peers_) {
            if (state.player != 0) {
                SendFrame(other, MakeFrame(FrameKind::kNoticeDestroy, id), true);
            }
        }
        return;
    }
    if (role_ == Role::kClient && peer == hostPeer_) {
        // Every remote player was reached through the host: they all go with it, the host last.
        hostPeer_ = 0;
        connected_ = false;
        // Ends a join still being waited for in Open at once, instead of after the full time.
        if (joinState_ == 0) {
            joinState_ = -1;
        }
        std::vector<Player> remote;
        for (const Player& p : players_) {
            if (p.peer != 0) {
                remote.push_back(p);
            }
        }
        // The client's own player has peer 0 and stays.
        players_.erase(std::remove_if(players_.begin(), players_.end(), [](const Player& p) { return p.peer != 0; }),
                       players_.end());
        // Players 1, 21 and 22 are thus reported as 21, 22, 1: the host's id moves last and the
        // others keep their order.
        std::stable_partition(remote.begin(), remote.end(), [](const Player& p) { return p.id != DPID_SERVERPLAYER; });
        for (const Player& p : remote) {
            PushDestroyNotice(p.id);
        }
    }
}

void SessionNode::HandleDatagram(const Datagram& datagram) {
    Guid application;
    // Both queries and answers arrive here, so the datagram is tried as a query first and then as
    // an answer.
    if (DecodeQuery(datagram.bytes.data(), datagram.bytes.size(), application)) {
        // A full or closed session stays silent, so searchers do not see it.
        if (role_ == Role::kHost && application == session_.application && Joinable()) {
            SessionAnswer answer{session_.instance, session_.name, std::uint16_t(session_.maxPlayers),
                                 std::uint16_t(players_.size()), NetGamePort()};
            link_->SendDatagram(datagram.from, EncodeAnswer(answer));
        }
        return;
    }
    SessionAnswer answer;
    if (!DecodeAnswer(datagram.bytes.data(), datagram.bytes.size(), answer)) {
        CountDroppedFrame();
        return;
    }
    if (!enumerating_) {
        return;
    }
    // The answer comes from the query socket, so the port to connect to is taken from its contents
    // and just the host from its sender.
    Found found{
        SessionDesc{0, answer.instance, enumApplication_, answer.maxPlayers, answer.currentPlayers, answer.name},
        LinkAddress{datagram.from.host, answer.port}};
    auto it =
        std::find_if(found_.begin(), found_.end(), [&](const Found& f) { return f.desc.instance == answer.instance; });
    // Hosts answer each repeated query; replacing the old entry keeps one per session and brings
    // its player count up to date.
    if (it != found_.end()) {
        *it = found;
    } else {
        found_.push_back(found);
    }
    if (enumCallback_) {
        enumCallback_(&found.desc, 0);
    }
}

void SessionNode::SendQuery() {
    // Noted here so that a query sent by hand also restarts the repeat interval.
    lastQueryMs_ = TimeMs();
    link_->SendQuery(EncodeQuery(enumApplication_), NetQueryPort());
}

// Services the link until done holds, for at most 3000 / 10 = 300 rounds. done runs after each
// service and may act as well as test, as Open's does.
bool SessionNode::WaitFor(const std::function<bool()>& done) {
    for (std::uint32_t waited = 0; waited < kAnswerWaitMs; waited += kWaitStepMs) {
        Service();
        if (done()) {
            return true;
        }
        // A false Wait means that nothing more is coming, so a last look settles the result
        // without using up the time.
        if (!link_->Wait(kWaitStepMs)) {
            Service();
            return done();
        }
    }
    Service();
    return done();
}

HRESULT SessionNode::EnumSessions(const SessionDesc& desc, std::uint32_t timeoutMs, SessionCallback callback,
                                  std::uint32_t flags) {
    // Comes before the connection check, so a search can be stopped in any state. The sessions
    // found so far stay available to Open.
    if ((flags & DPENUMSESSIONS_STOPASYNC) != 0) {
        enumerating_ = false;
        enumCallback_ = nullptr;
        return DP_OK;
    }
    if (!connectionReady_) {
        return DPERR_UNAVAILABLE;
    }
    enumApplication_ = desc.application;
    if ((flags & DPENUMSESSIONS_ASYNC) != 0) {
        enumerating_ = true;
        enumCallback_ = callback;
        // Sessions already known are reported at once; later ones reach the callback through
        // HandleDatagram as their answers arrive.
        for (const Found& f : found_) {
            if (callback && !callback(&f.desc, 0)) {
                break;
            }
        }
        SendQuery();
        Service();
        return DP_OK;
    }
    // A synchronous enumeration gathers answers for the time-out, then reports them.
    enumerating_ = true;
    // With no callback set, HandleDatagram just collects, and each session is reported once at the
    // end.
    enumCallback_ = nullptr;
    found_.clear();
    SendQuery();
    // 1005 ms gives 100 steps of 10 ms, and 0 ms still gives one, so answers get at least one
    // chance.
    std::uint32_t steps = std::max<std::uint32_t>(1, timeoutMs / kWaitStepMs);
    for (std::uint32_t i = 0; i < steps; ++i) {
        Service();
        if (!link_->Wait(kWaitStepMs)) {
            break;
        }
    }
    Service();
    enumerating_ = false;
    for (const Found& f : found_) {
        if (callback && !callback(&f.desc, 0)) {
            return DP_OK;
        }
    }
    // A null session marks the end of the list. A callback that stopped the report itself does not
    // get it.
    if (callback) {
        callback(nullptr, DPESC_TIMEDOUT);
    }
    return DP_OK;
}

HRESULT SessionNode::Open(const SessionDesc& desc, std::uint32_t flags) {
    if (!connectionReady_ || role_ != Role::kNone) {
        return DPERR_INVALIDPARAMS;
    }
    if ((flags & DPOPEN_CREATE) != 0) {
        // A session without room for players is refused before any port is opened.
        if (desc.maxPlayers == 0 || !link_->Listen(NetGamePort()) || !link_->OpenQueryPort(NetQueryPort())) {
            return DPERR_UNAVAILABLE;
        }
        session_ = desc;
        // A fresh id for each session keeps joins meant for an earlier one out.
        session_.instance = RandomGuid();
        session_.maxPlayers = std::min<std::uint32_t>(desc.maxPlayers, kNetMaxPlayers);
        // Leaves room for the closing zero within kNetNameSize.
        session_.name = desc.name.substr(0, kNetNameSize - 1);
        role_ = Role::kHost;
        return DP_OK;
    }
    if ((flags & DPOPEN_JOIN) == 0) {
        return DPERR_INVALIDPARAMS;
    }
    auto it =
        std::find_if(found_.begin(), found_.end(), [&](const Found& f) { return f.desc.instance == desc.instance; });
    if (it == found_.end() || !link_->OpenClient()) {
        return DPERR_UNAVAILABLE;
    }
    role_ = Role::kClient;
    joinState_ = 0;
    connected_ = false;
    hostPeer_ = link_->Connect(it->address);
    // Copied because the wait below services the link, and a new answer may then change found_ and
    // leave the iterator invalid.
    Guid instance = it->desc.instance;
    bool sent = false;
    bool answered = hostPeer_ != 0 && WaitFor([&] {
                        // The join can go out only once the connection stands, so the waiting loop
                        // sends it, and sent keeps it to one.
                        if (connected_ && !sent) {
                            Frame join = MakeFrame(FrameKind::kJoin);
                            join.instance = instance;
                            join.application = desc.application;
                            SendFrame(hostPeer_, join, true);
                            sent = true;
                        }
                        return joinState_ != 0;
                    });
    // A refusal, a time-out and a lost host all end here. Setting everything back lets the caller
    // try Open again.
    if (!answered || joinState_ != 1) {
        if (hostPeer_ != 0) {
            link_->Disconnect(hostPeer_);
        }
        hostPeer_ = 0;
        players_.clear();
        role_ = Role::kNone;
        return DPERR_UNAVAILABLE;
    }
    // The welcome does not carry the application, so it comes from the caller's description.
    session_.application = desc.application;
    enumerating_ = false;
    return DP_OK;
}

HRESULT SessionNode::Receive(DPID& from, DPID& to, std::uint32_t flags, void* data, std::uint32_t& size) {
    Service();
    if (inbox_.empty()) {
        return DPERR_NOMESSAGES;
    }
    Inbound& in = inbox_.front();
    // Drops the message unread but still tells its sender, receiver and size.
    if ((flags & kNetReceiveDiscard) != 0) {
        from = in.from;
        to = in.to;
        size = std::uint32_t(in.bytes.size());
        inbox_.pop_front();
        return DP_OK;
    }
    // The message stays first in the inbox, so the caller can come back with enough room: 16 bytes
    // waiting and a size of 10 set size to 16. A null data serves to ask for the size.
    if (data == nullptr || size < in.bytes.size()) {
        size = std::uint32_t(in.bytes.size());
        return DPERR_BUFFERTOOSMALL;
    }
    from = in.from;
    to = in.to;
    size = std::uint32_t(in.bytes.size());
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!in.bytes.empty()) {
        std::memcpy(data, in.bytes.data(), in.bytes.size());
    }
    inbox_.pop_front();
    return DP_OK;
}

HRESULT SessionNode::Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t size) {
    if (size > kNetMaxMessage || (data == nullptr && size != 0) || !IsLocal(from)) {
        return DPERR_INVALIDPARAMS;
    }
    bool reliable = (flags & DPSEND_GUARANTEED) != 0;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    if (role_ == Role::kHost) {
        // Peer ids start at 1, so 0 leaves out no peer.
        Route(from, to, bytes, size, reliable, 0);
        return DP_OK;
    }
    if (role_ != Role::kClient || hostPeer_ == 0) {
        return DPERR_GENERIC;
    }
    // Even a message for another client goes to the host, which passes it on.
    SendFrame(hostPeer_, DataFrame(from, to, bytes, size), reliable);
    return DP_OK;
}

HRESULT SessionNode::GetSessionDesc(SessionDesc& desc) {
    if (role_ == Role::kNone) {
        return DPERR_GENERIC;
    }
    desc = session_;
    // The host counts its players now; a client passes on the number from the welcome.
    if (role_ == Role::kHost) {
        desc.currentPlayers = std::uint32_t(players_.size());
    }
    return DP_OK;
}

// Changes only flags, name and size; the instance and application must stay, because joins are
// matched against them. A maxPlayers of 0 keeps the old limit.
HRESULT SessionNode::SetSessionDesc(const SessionDesc& desc) {
    if (role_ != Role::kHost) {
        return DPERR_GENERIC;
    }
    session_.flags = desc.flags;
    session_.name = desc.name.substr(0, kNetNameSize - 1);
    if (desc.maxPlayers != 0) {
        session_.maxPlayers = std::min<std::uint32_t>(desc.maxPlayers, kNetMaxPlayers);
    }
    return DP_OK;
}

HRESULT SessionNode::CreatePlayer(DPID& id, const std::string& shortName, std::uint32_t flags) {
    std::string name = shortName.substr(0, kNetNameSize - 1);
    if (role_ == Role::kHost) {
        bool server = (flags & DPPLAYER_SERVERPLAYER) != 0;
        // The flags that close a session to newcomers do not stop the host's own players; just the
        // room and the single server player matter.
        if ((server && FindPlayer(DPID_SERVERPLAYER) != nullptr) ||
            players_.size() >= std::min<std::uint32_t>(session_.maxPlayers, kNetMaxPlayers)) {
            return DPERR_GENERIC;
        }
        id = server ? DPID_SERVERPLAYER : NextId();
        players_.push_back(Player{id, name, 0});
        return DP_OK;
    }
    // A client has one player at most, and the server player belongs to the host.
    if (role_ != Role::kClient || hostPeer_ == 0 || createdId_ != DPID_UNKNOWN ||
        (flags & DPPLAYER_SERVERPLAYER) != 0) {
        return DPERR_GENERIC;
    }
    SendFrame(hostPeer_, MakeFrame(FrameKind::kCreatePlayer, 0, name), true);
    // Success needs an answer that is not 0. Otherwise the id goes back to DPID_UNKNOWN, so that
    // the client may ask again.
    if (!WaitFor([&] { return createdId_ != DPID_UNKNOWN; }) || createdId_ == 0) {
        createdId_ = DPID_UNKNOWN;
        return DPERR_GENERIC;
    }
    id = createdId_;
    // Peer 0 marks the player as living here, which IsLocal requires before Send accepts it.
    players_.push_back(Player{id, name, 0});
    return DP_OK;
}

HRESULT SessionNode::EnumConnections(std::uint32_t flags, ConnectionCallback callback) {
    (void)flags;
    if (!callback) {
        return DPERR_INVALIDPARAMS;
    }
    for (const Guid& provider : {ProviderTcpIp(), ProviderIpx()}) {
        // The connection data is simply the provider's id, which InitializeConnection reads back.
        std::vector<std::uint8_t> connection(provider.bytes.begin(), provider.bytes.end());
        if (!callback(provider, connection)) {
            break;
        }
    }
    return DP_OK;
}

HRESULT SessionNode::InitializeConnection(const std::vector<std::uint8_t>& connection) {
    Guid provider;
    if (connection.size() != provider.bytes.size()) {
        return DPERR_INVALIDPARAMS;
    }
    std::copy(connection.begin(), connection.end(), provider.bytes.begin());
    if (provider == ProviderTcpIp()) {
        connectionReady_ = true;
        return DP_OK;
    }
    // IPX is offered in the list but cannot be used, so it gets a different error from an unknown
    // provider.
    return provider == ProviderIpx() ? DPERR_UNAVAILABLE : DPERR_INVALIDPARAMS;
}

} // namespace platform::detail
