#pragma once

// Network messages: the 20-byte header, the message numbers with their sizes, the player record,
// and the one checked view every message from the wire passes before anything reads it.
#include <cstdint>
#include <vector>

// Header: five u32 in our (little-endian) order, the payload from offset 20.
inline constexpr std::uint32_t kNetHeaderSize = 20;
inline constexpr std::uint32_t kNetTypeOffset = 0;
inline constexpr std::uint32_t kNetFromOffset = 4;
inline constexpr std::uint32_t kNetToOffset = 8;
inline constexpr std::uint32_t kNetSequenceOffset = 12;
inline constexpr std::uint32_t kNetSizeOffset = 16;

// Destinations beside player ids.
inline constexpr std::uint32_t kNetToAll = 0;     // everybody, the sender included
inline constexpr std::uint32_t kNetToOthers = 20; // everybody but the sender
inline constexpr std::uint32_t kNetNoPlayer = 0xFFFFFFFFu;

// The largest message, as the transport carries it.
inline constexpr std::uint32_t kNetMaxMessageSize = 65536;

inline constexpr std::uint32_t kNetMsgPlayerJoined = 50;
inline constexpr std::uint32_t kNetMsgRefused = 51;
inline constexpr std::uint32_t kNetMsgPlayerLeft = 52;
inline constexpr std::uint32_t kNetMsgPlayerUpdate = 53;
inline constexpr std::uint32_t kNetMsgPlayerTable = 54;
inline constexpr std::uint32_t kNetMsgHostGone = 60;
inline constexpr std::uint32_t kNetMsgWorldAdd = 600;
inline constexpr std::uint32_t kNetMsgWorldRemove = 601;
inline constexpr std::uint32_t kNetMsgWorldState = 602;
inline constexpr std::uint32_t kNetMsgSounds = 603;
inline constexpr std::uint32_t kNetMsgControls = 604;
inline constexpr std::uint32_t kNetMsgWorldBundle = 620;
inline constexpr std::uint32_t kNetMsgStateBundle = 621;
inline constexpr std::uint32_t kNetMsgLevelInfo = 650;
inline constexpr std::uint32_t kNetMsgStartGame = 651;
inline constexpr std::uint32_t kNetMsgLevelLoaded = 652;
inline constexpr std::uint32_t kNetMsgBeginPlay = 653;
inline constexpr std::uint32_t kNetMsgText = 654;
inline constexpr std::uint32_t kNetMsgPlayCommand = 655;
inline constexpr std::uint32_t kNetMsgChunkAck = 656;
inline constexpr std::uint32_t kNetMsgFileChunk = 657;
inline constexpr std::uint32_t kNetMsgGameOptions = 658;
inline constexpr std::uint32_t kNetMsgStandingsRequest = 659;
inline constexpr std::uint32_t kNetMsgStandings = 660;

inline constexpr std::uint32_t kPlayerRecordSize = 76;
inline constexpr std::uint32_t kPlayerNameSize = 64;
inline constexpr std::uint32_t kPlayerMessageSize = 96; // 50, 52, 53
inline constexpr std::uint32_t kPlayerTableSlots = 8;
inline constexpr std::uint32_t kPlayerTableHeadSize = 54; // 54: header, count, open[8], taken[8]
inline constexpr std::uint32_t kControlsMessageSize = 28;
inline constexpr std::uint32_t kBundleHeadSize = 22;
inline constexpr std::uint32_t kLevelInfoSize = 300;
inline constexpr std::uint32_t kLevelFileNameOffset = 28;
inline constexpr std::uint32_t kLevelFileNameSize = 256;
inline constexpr std::uint32_t kTextOffset = 25;
inline constexpr std::uint32_t kTextMaxLength = 255;
inline constexpr std::uint32_t kTextFixedSize = 27; // the size counts 27 bytes beside the text
inline constexpr std::uint32_t kPlayCommandSize = 24;
inline constexpr std::uint32_t kFileChunkMax = 2048;
inline constexpr std::uint32_t kGameOptionsSize = 36;
inline constexpr std::uint32_t kStandingsSize = 148;

// The single-play mode: DirectPlay closed, world data unpacked.
inline constexpr std::uint16_t kNetModeSingle = 1;

struct NetHeader {
    std::uint32_t type = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t sequence = 0;
    std::uint32_t size = 0;
};

// A whole message, header and payload, as it travels: `length` bytes at `bytes` (not owned). The
// size field of a message that passed the checked view equals the length.
struct NetMessage {
    std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
};

// Fields read past the length answer 0; writes past it do nothing.
std::uint16_t NetGetU16(const NetMessage& message, std::uint32_t offset);
std::uint32_t NetGetU32(const NetMessage& message, std::uint32_t offset);
void NetPutU16(NetMessage& message, std::uint32_t offset, std::uint16_t value);
void NetPutU32(NetMessage& message, std::uint32_t offset, std::uint32_t value);
NetHeader NetGetHeader(const NetMessage& message);
void NetPutHeader(NetMessage& message, const NetHeader& header);

// A message under construction: `size` zeroed bytes with the header written.
struct NetMessageBuffer {
    std::vector<std::uint8_t> bytes;
    NetMessage View() { return NetMessage{bytes.data(), std::uint32_t(bytes.size())}; }
};
NetMessageBuffer NetMakeMessage(std::uint32_t type, std::uint32_t from, std::uint32_t to, std::uint32_t size);

struct PlayerRecord {
    std::uint32_t id = 0;
    char name[kPlayerNameSize] = {};
    std::uint16_t character = 0; // 1 or 2; 0 in a record made from the transport's notice
    std::uint16_t colour = 0;    // 0-7
    std::uint16_t ready = 0;
    std::uint16_t reserved = 0;
};
// The name always ends within its field, whatever the bytes held.
PlayerRecord NetReadPlayerRecord(const NetMessage& message, std::uint32_t offset);
void NetPutPlayerRecord(NetMessage& message, std::uint32_t offset, const PlayerRecord& record);
void PlayerRecordSetName(PlayerRecord& record, const char* name);

// ---- The checked view ----

enum class NetCheck {
    kOk,
    kShort,       // fewer than 20 bytes
    kSizeField,   // the size field differs from the bytes received
    kForged,      // the from field is not the sender the transport saw
    kUnknownType, // no such message
    kLocalOnly,   // made on the receiving side or carried inside a bundle only; never from the wire
    kWrongSender, // this sender may not send this message to this side
    kBadSize,     // outside the type's sizes
    kBadText,     // a text or name without its end, or too long
    kBadPart,     // a bundle part that does not fit
    kWildcard,    // sequence 0 where the queue would take it for any sequence number
};

struct NetCheckContext {
    std::uint32_t localId = kNetNoPlayer;
    std::uint32_t hostId = kNetNoPlayer;
    std::uint16_t netMode = kNetModeSingle;
};

// Whether a message received from the wire may be read, and why not.
NetCheck NetCheckMessage(const std::uint8_t* bytes, std::uint32_t received, std::uint32_t transportFrom,
                         const NetCheckContext& context);

// A packed world part (u16 raw size, then the zero-run bytes): whether its raw size can come from its
// packed bytes. An unpacked part may lack only the trailing zeros of its last group.
bool NetPackedPartFits(const std::uint8_t* part, std::uint32_t length);
