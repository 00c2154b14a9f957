#pragma once

// The session transport the game's session layer expects: service providers, hosting and joining a
// session of up to eight players, enumerating the sessions on a LAN (or at one address), players with
// ids, guaranteed and plain sends to one player or all others, and a polled receive that also hands
// out the transport's system notices. One DirectPlay object is one side of a session.
//
// The real transport runs over UDP (ENet): guaranteed sends on a reliable channel, plain sends on an
// unreliable one; clients talk only to the host, which relays what is addressed to other players.
// Sessions are found by a small UDP query to a fixed port, answered by every joinable host.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using HRESULT = std::int32_t;
using DPID = std::uint32_t;

// Results, with the values Windows gives them.
inline constexpr HRESULT DP_OK = 0;
inline constexpr HRESULT DPERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DPERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DPERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x8877001Eu);
inline constexpr HRESULT DPERR_NOMESSAGES = static_cast<HRESULT>(0x887700BEu);
inline constexpr HRESULT DPERR_UNAVAILABLE = static_cast<HRESULT>(0x887700D2u);

// Player ids: 0 is the system (sender of notices) and, as a destination, every player.
inline constexpr DPID DPID_SYSMSG = 0;
inline constexpr DPID DPID_ALLPLAYERS = 0;
inline constexpr DPID DPID_SERVERPLAYER = 1;
inline constexpr DPID DPID_UNKNOWN = 0xFFFFFFFFu;

inline constexpr std::uint32_t DPSEND_GUARANTEED = 0x1;
inline constexpr std::uint32_t DPRECEIVE_ALL = 0x1;
// Our own: takes the oldest message without copying it (one the caller cannot hold).
inline constexpr std::uint32_t kNetReceiveDiscard = 0x80000000u;
inline constexpr std::uint32_t DPOPEN_JOIN = 0x1;
inline constexpr std::uint32_t DPOPEN_CREATE = 0x2;
inline constexpr std::uint32_t DPPLAYER_SERVERPLAYER = 0x100;
inline constexpr std::uint32_t DPSESSION_NEWPLAYERSDISABLED = 0x01;
inline constexpr std::uint32_t DPSESSION_JOINDISABLED = 0x20;
inline constexpr std::uint32_t DPSESSION_KEEPALIVE = 0x40;
inline constexpr std::uint32_t DPENUMSESSIONS_AVAILABLE = 0x01;
inline constexpr std::uint32_t DPENUMSESSIONS_ASYNC = 0x10;
inline constexpr std::uint32_t DPENUMSESSIONS_STOPASYNC = 0x20;
inline constexpr std::uint32_t DPESC_TIMEDOUT = 0x01;
inline constexpr std::uint32_t DPCONNECTION_DIRECTPLAY = 0x01;

// System notices (sender DPID_SYSMSG). Receive writes them as: u32 type; create: u32 player type,
// u32 id, the short name and its NUL (at most 64 bytes); destroy: u32 player type, u32 id; session
// lost: nothing more. Little-endian.
inline constexpr std::uint32_t DPSYS_CREATEPLAYERORGROUP = 0x0003;
inline constexpr std::uint32_t DPSYS_DESTROYPLAYERORGROUP = 0x0005;
inline constexpr std::uint32_t DPSYS_SESSIONLOST = 0x0031;
inline constexpr std::uint32_t DPPLAYERTYPE_GROUP = 0;
inline constexpr std::uint32_t DPPLAYERTYPE_PLAYER = 1;

// The largest message the transport carries.
inline constexpr std::uint32_t kNetMaxMessage = 65536;
inline constexpr std::uint32_t kNetMaxPlayers = 8;
// Names travel in 64-byte fields, their NUL included.
inline constexpr std::uint32_t kNetNameSize = 64;

// A GUID as its 16 bytes lie in memory (first three fields little-endian).
struct Guid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};
Guid MakeGuid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::array<std::uint8_t, 8>& data4);
// 16 random bytes (a session's instance GUID).
Guid RandomGuid();

// Service providers.
Guid ProviderTcpIp(); // {36E95EE0-8577-11CF-960C-0080C7534E82}: opens
Guid ProviderIpx();   // {685BC400-9D2C-11CF-A9CD-00AA006886E3}: listed, cannot be opened

struct SessionDesc {
    std::uint32_t flags = 0;
    Guid instance;
    Guid application;
    std::uint32_t maxPlayers = 0;
    std::uint32_t currentPlayers = 0;
    std::string name;
};

// Answers whether to go on.
using ConnectionCallback = std::function<bool(const Guid& provider, const std::vector<std::uint8_t>& connection)>;
// desc is null on a notice with DPESC_TIMEDOUT; answers whether to go on.
using SessionCallback = std::function<bool(const SessionDesc* desc, std::uint32_t flags)>;

class DirectPlay {
public:
    virtual ~DirectPlay() = default;
    // Sessions answer through the callback; an asynchronous enumeration (DPENUMSESSIONS_ASYNC) only
    // sends the query, and answers reach the callback during later calls. DPENUMSESSIONS_STOPASYNC
    // stops it.
    virtual HRESULT EnumSessions(const SessionDesc& desc, std::uint32_t timeoutMs, SessionCallback callback,
                                 std::uint32_t flags) = 0;
    // DPOPEN_CREATE hosts a session described by desc (a new instance GUID is drawn); DPOPEN_JOIN joins
    // the enumerated session of desc.instance, waiting a bounded time for the host's answer.
    virtual HRESULT Open(const SessionDesc& desc, std::uint32_t flags) = 0;
    // The oldest message for a local player, or a system notice (from = DPID_SYSMSG).
    // DPERR_BUFFERTOOSMALL sets size to what the message needs and keeps it; DPERR_NOMESSAGES when none.
    virtual HRESULT Receive(DPID& from, DPID& to, std::uint32_t flags, void* data, std::uint32_t& size) = 0;
    // to = DPID_ALLPLAYERS reaches every other player; a sender never gets its own message back.
    virtual HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t size) = 0;
    virtual HRESULT GetSessionDesc(SessionDesc& desc) = 0;
    virtual HRESULT SetSessionDesc(const SessionDesc& desc) = 0;
    virtual HRESULT CreatePlayer(DPID& id, const std::string& shortName, std::uint32_t flags) = 0;
    virtual HRESULT EnumConnections(std::uint32_t flags, ConnectionCallback callback) = 0;
    virtual HRESULT InitializeConnection(const std::vector<std::uint8_t>& connection) = 0;
};

// Null when the transport cannot start.
std::unique_ptr<DirectPlay> CreateDirectPlay();

// The game port (UDP) and the session-query port beside it; GP2_NET_PORT moves both.
inline constexpr std::uint16_t kNetDefaultPort = 28760;
std::uint16_t NetGamePort();
std::uint16_t NetQueryPort();

// Frames the transport refused (malformed, forged sender, oversized), since program start.
std::uint32_t NetDroppedFrames();

} // namespace platform
