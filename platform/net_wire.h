#pragma once

// The transport's own datagrams: the session query and its answer on the query port, and the frames
// the session's sides exchange (join handshake, player creation, data, notices). Pure codec, shared by
// the UDP transport and the loopback one. Nothing outside platform/ includes this.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net.h"

namespace platform::detail {

// Query: u32 magic, application GUID. Answer: u32 magic, instance GUID, name[64], u16 maximum,
// u16 current, u16 game port.
inline constexpr std::uint32_t kQueryMagic = 0x51325047;  // "GP2Q"
inline constexpr std::uint32_t kAnswerMagic = 0x41325047; // "GP2A"
inline constexpr std::size_t kQuerySize = 20;
inline constexpr std::size_t kAnswerSize = 90;

struct SessionAnswer {
    Guid instance;
    std::string name;
    std::uint16_t maxPlayers = 0;
    std::uint16_t currentPlayers = 0;
    std::uint16_t port = 0;
};

std::vector<std::uint8_t> EncodeQuery(const Guid& application);
bool DecodeQuery(const std::uint8_t* data, std::size_t size, Guid& application);
std::vector<std::uint8_t> EncodeAnswer(const SessionAnswer& answer);
bool DecodeAnswer(const std::uint8_t* data, std::size_t size, SessionAnswer& answer);

// Frames between the sides. Every frame starts with its kind byte; each kind has one size (data: the
// header and at most kNetMaxMessage bytes).
enum class FrameKind : std::uint8_t {
    kJoin = 1,          // client: instance GUID, application GUID
    kWelcome = 2,       // host: instance GUID, u32 flags, u16 maximum, u16 current, name[64]
    kRefuse = 3,        // host: the join is refused
    kCreatePlayer = 4,  // client: u32 flags, name[64]
    kPlayerCreated = 5, // host: u32 id (0: refused)
    kData = 6,          // u32 from, u32 to, the message
    kNoticeCreate = 7,  // host: u32 id, name[64]
    kNoticeDestroy = 8, // host: u32 id
};

struct Frame {
    FrameKind kind = FrameKind::kRefuse;
    Guid instance;
    Guid application;
    std::uint32_t flags = 0;
    std::uint16_t maxPlayers = 0;
    std::uint16_t currentPlayers = 0;
    std::string name;
    DPID id = 0; // player id; the sender of data
    DPID to = 0;
    const std::uint8_t* payload = nullptr; // data: points into the decoded bytes
    std::size_t payloadSize = 0;
};

inline constexpr std::size_t kDataHeaderSize = 9;

std::vector<std::uint8_t> EncodeFrame(const Frame& frame);
// False for a wrong size, an unknown kind or a name without its NUL.
bool DecodeFrame(const std::uint8_t* data, std::size_t size, Frame& frame);

} // namespace platform::detail
