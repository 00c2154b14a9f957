/*
 * Reads, writes and checks network messages as flat little-endian bytes. NetCheckMessage is the
 * gate for data from the wire: it tests the header, looks the type up in a rule table for sender
 * and size, and leaves the type's own contents to CheckBody. Each stage relies on the one before
 * it, so their order matters. The field accessors test their bounds themselves, and NetMakeMessage
 * builds outgoing messages whose size field matches their bytes.
 */
#include "game/session/net_message.h"

#include <cstring>

#include "engine/core/byte_stream.h"
#include "game/session/zero_run.h"

namespace {

// Who may put a message on the wire.
enum class Sender {
    kLocal,        // made on the receiving side (or inside a bundle): never from the wire
    kHost,         // only the host, to a client
    kClient,       // only a client, to the host
    kClientOrHost, // a client to the host, or the host relaying it
};

struct TypeRule {
    std::uint32_t type;
    std::uint32_t minSize;
    std::uint32_t maxSize;
    Sender sender;
};

// Sizes are of the whole message, header included: a text runs from 27 to 27 + 255 = 282 bytes, a
// player table from 54 to 54 + 8 * 76 = 662. A type without a row here is refused as kUnknownType.
constexpr TypeRule kRules[] = {
    {kNetMsgPlayerJoined, kPlayerMessageSize, kPlayerMessageSize, Sender::kLocal},
    {kNetMsgRefused, kNetHeaderSize, kNetHeaderSize, Sender::kHost},
    {kNetMsgPlayerLeft, kPlayerMessageSize, kPlayerMessageSize, Sender::kLocal},
    {kNetMsgPlayerUpdate, kPlayerMessageSize, kPlayerMessageSize, Sender::kClient},
    {kNetMsgPlayerTable, kPlayerTableHeadSize, kPlayerTableHeadSize + kPlayerTableSlots* kPlayerRecordSize,
     Sender::kHost},
    {kNetMsgHostGone, kNetHeaderSize, kNetHeaderSize, Sender::kLocal},
    {kNetMsgWorldAdd, kNetHeaderSize, kNetMaxMessageSize, Sender::kLocal},
    {kNetMsgWorldRemove, kNetHeaderSize, kNetMaxMessageSize, Sender::kLocal},
    {kNetMsgWorldState, kNetHeaderSize, kNetMaxMessageSize, Sender::kLocal},
    {kNetMsgSounds, kNetHeaderSize, kNetMaxMessageSize, Sender::kLocal},
    {kNetMsgControls, kControlsMessageSize, kControlsMessageSize, Sender::kClient},
    {kNetMsgWorldBundle, kBundleHeadSize, kNetMaxMessageSize, Sender::kHost},
    {kNetMsgStateBundle, kBundleHeadSize, kNetMaxMessageSize, Sender::kHost},
    {kNetMsgLevelInfo, kLevelInfoSize, kLevelInfoSize, Sender::kHost},
    {kNetMsgStartGame, kNetHeaderSize, kNetHeaderSize, Sender::kHost},
    {kNetMsgLevelLoaded, kNetHeaderSize, kNetHeaderSize, Sender::kClient},
    {kNetMsgBeginPlay, kNetHeaderSize, kNetHeaderSize, Sender::kHost},
    {kNetMsgText, kTextFixedSize, kTextFixedSize + kTextMaxLength, Sender::kClientOrHost},
    {kNetMsgPlayCommand, kPlayCommandSize, kPlayCommandSize, Sender::kHost},
    {kNetMsgChunkAck, kNetHeaderSize, kNetHeaderSize, Sender::kClient},
    {kNetMsgFileChunk, kNetHeaderSize + 1, kNetHeaderSize + kFileChunkMax, Sender::kHost},
    {kNetMsgGameOptions, kGameOptionsSize, kGameOptionsSize, Sender::kHost},
    {kNetMsgStandingsRequest, kNetHeaderSize, kNetHeaderSize, Sender::kClient},
    {kNetMsgStandings, kStandingsSize, kStandingsSize, Sender::kHost},
};

const TypeRule* FindRule(std::uint32_t type) {
    for (const TypeRule& rule : kRules) {
        if (rule.type == type) {
            return &rule;
        }
    }
    return nullptr;
}

// True when a NUL lies anywhere in the field, so the text can be read without leaving it.
bool Terminated(const std::uint8_t* field, std::uint32_t size) {
    return std::memchr(field, 0, size) != nullptr;
}

bool SenderAllowed(Sender sender, std::uint32_t from, const NetCheckContext& c) {
    bool host = c.localId == c.hostId;
    bool fromHost = from == c.hostId;
    switch (sender) {
    case Sender::kLocal:
        return false;
    case Sender::kHost:
        // A host accepts none of these, not even under its own id.
        return !host && fromHost;
    case Sender::kClient:
        return host && !fromHost;
    case Sender::kClientOrHost:
        // True for a client's message at the host and for the host's message at a client; false
        // between two clients and for the host's own message coming back to it.
        return host != fromHost;
    }
    return false;
}

// Runs after the size test of NetCheckMessage, so the subtractions from the length below cannot
// wrap.
NetCheck CheckBody(const NetMessage& m, const NetCheckContext& c) {
    std::uint32_t type = NetGetU32(m, kNetTypeOffset);
    switch (type) {
    case kNetMsgPlayerUpdate:
        // A player speaks only for itself.
        if (NetGetU32(m, kNetHeaderSize) != NetGetU32(m, kNetFromOffset)) {
            return NetCheck::kWrongSender;
        }
        return Terminated(m.bytes + kNetHeaderSize + 4, kPlayerNameSize) ? NetCheck::kOk : NetCheck::kBadText;
    case kNetMsgPlayerTable: {
        std::uint32_t records = m.length - kPlayerTableHeadSize;
        // The records must fill the rest exactly: 206 bytes leave 152, two records of 76, while
        // 200 leave 146 and are refused. The table must also claim exactly 8 slots.
        if (records % kPlayerRecordSize != 0 || NetGetU16(m, kNetHeaderSize) != kPlayerTableSlots) {
            return NetCheck::kBadSize;
        }
        return NetCheck::kOk; // names are cut to their field when copied
    }
    case kNetMsgControls:
        return NetGetU32(m, kNetSequenceOffset) == 0 ? NetCheck::kWildcard : NetCheck::kOk;
    case kNetMsgWorldBundle:
    case kNetMsgStateBundle: {
        if (NetGetU32(m, kNetSequenceOffset) == 0) {
            return NetCheck::kWildcard;
        }
        // Length of the first part, which starts at byte 22; the second part is all that follows
        // it. In a 122-byte message with a = 60, the second part has 40 bytes.
        std::uint32_t a = NetGetU16(m, kNetHeaderSize);
        // Must come before b is computed, which would wrap for a first part longer than the data.
        if (a > m.length - kBundleHeadSize) {
            return NetCheck::kBadPart;
        }
        // In single mode the parts are not packed, so they have no raw size to compare with.
        if (c.netMode != kNetModeSingle) {
            std::uint32_t b = m.length - kBundleHeadSize - a;
            const std::uint8_t* first = m.bytes + kBundleHeadSize;
            // An empty part is allowed; any other must hold at least its 2-byte raw size.
            if ((a != 0 && !NetPackedPartFits(first, a)) || (b != 0 && !NetPackedPartFits(first + a, b))) {
                return NetCheck::kBadPart;
            }
        }
        return NetCheck::kOk;
    }
    case kNetMsgLevelInfo:
        return Terminated(m.bytes + kLevelFileNameOffset, kLevelFileNameSize) ? NetCheck::kOk : NetCheck::kBadText;
    case kNetMsgText: {
        // The size counts the text, its NUL and one byte more.
        std::uint32_t t = m.length - kTextFixedSize;
        const std::uint8_t* text = m.bytes + kTextOffset;
        // The text must have exactly the length that the size implies. At 32 bytes t is 5, so
        // bytes 25-29 may hold no NUL and byte 30 must be one; byte 31 is not looked at.
        return (std::memchr(text, 0, t) == nullptr && text[t] == 0) ? NetCheck::kOk : NetCheck::kBadText;
    }
    default:
        return NetCheck::kOk;
    }
}

} // namespace

std::uint16_t NetGetU16(const NetMessage& message, std::uint32_t offset) {
    // Comparing the remainder rather than offset + 2 avoids overflow for huge offsets. Offset 23
    // in a 24-byte message leaves 1 byte, so the answer is 0, which a caller cannot tell from a
    // stored 0.
    if (message.bytes == nullptr || offset > message.length || message.length - offset < 2) {
        return 0;
    }
    return std::uint16_t(message.bytes[offset] | (message.bytes[offset + 1] << 8));
}

std::uint32_t NetGetU32(const NetMessage& message, std::uint32_t offset) {
    if (message.bytes == nullptr || offset > message.length || message.length - offset < 4) {
        return 0;
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(message.bytes + offset), 4);
    return ByteStreamReadU32(s);
}

void NetPutU16(NetMessage& message, std::uint32_t offset, std::uint16_t value) {
    if (message.bytes == nullptr || offset > message.length || message.length - offset < 2) {
        return;
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<void*>(message.bytes + offset), 2);
    ByteStreamWriteU16(s, value);
}

void NetPutU32(NetMessage& message, std::uint32_t offset, std::uint32_t value) {
    // A write that does not fit is dropped whole, with no sign to the caller.
    if (message.bytes == nullptr || offset > message.length || message.length - offset < 4) {
        return;
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<void*>(message.bytes + offset), 4);
    ByteStreamWriteU32(s, value);
}

// Fields beyond the end of a short message come back as 0, so callers test the length first where
// that matters.
NetHeader NetGetHeader(const NetMessage& message) {
    return NetHeader{NetGetU32(message, kNetTypeOffset), NetGetU32(message, kNetFromOffset),
                     NetGetU32(message, kNetToOffset), NetGetU32(message, kNetSequenceOffset),
                     NetGetU32(message, kNetSizeOffset)};
}

void NetPutHeader(NetMessage& message, const NetHeader& header) {
    NetPutU32(message, kNetTypeOffset, header.type);
    NetPutU32(message, kNetFromOffset, header.from);
    NetPutU32(message, kNetToOffset, header.to);
    NetPutU32(message, kNetSequenceOffset, header.sequence);
    NetPutU32(message, kNetSizeOffset, header.size);
}

NetMessageBuffer NetMakeMessage(std::uint32_t type, std::uint32_t from, std::uint32_t to, std::uint32_t size) {
    NetMessageBuffer buffer;
    // A size below 20 is raised to 20, so the header always fits. The zero fill means payload
    // bytes nobody sets go out as 0.
    buffer.bytes.assign(size < kNetHeaderSize ? kNetHeaderSize : size, 0);
    NetMessage view = buffer.View();
    // The size field takes the real buffer length, not the requested one, and the sequence starts
    // at 0. The view points into the vector and is good only until that is resized or destroyed.
    NetPutHeader(view, NetHeader{type, from, to, 0, view.length});
    return buffer;
}

PlayerRecord NetReadPlayerRecord(const NetMessage& message, std::uint32_t offset) {
    PlayerRecord r;
    // A record that does not fit whole gives the default one, with id 0 and an empty name.
    if (message.bytes == nullptr || offset > message.length || message.length - offset < kPlayerRecordSize) {
        return r;
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(message.bytes + offset), kPlayerRecordSize);
    r.id = ByteStreamReadU32(s);
    ByteStreamRead(s, r.name, kPlayerNameSize);
    // Needed because CheckBody does not look at the names in a player table.
    r.name[kPlayerNameSize - 1] = '\0';
    r.character = ByteStreamReadU16(s);
    r.colour = ByteStreamReadU16(s);
    r.ready = ByteStreamReadU16(s);
    r.reserved = ByteStreamReadU16(s);
    return r;
}

void NetPutPlayerRecord(NetMessage& message, std::uint32_t offset, const PlayerRecord& record) {
    if (message.bytes == nullptr || offset > message.length || message.length - offset < kPlayerRecordSize) {
        return;
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<void*>(message.bytes + offset), kPlayerRecordSize);
    ByteStreamWriteU32(s, record.id);
    // The record is const, so the end is forced in a copy; an unterminated name goes out cut to 63
    // characters.
    char name[kPlayerNameSize];
    std::memcpy(name, record.name, kPlayerNameSize);
    name[kPlayerNameSize - 1] = '\0';
    ByteStreamWrite(s, name, kPlayerNameSize);
    ByteStreamWriteU16(s, record.character);
    ByteStreamWriteU16(s, record.colour);
    ByteStreamWriteU16(s, record.ready);
    ByteStreamWriteU16(s, record.reserved);
}

void PlayerRecordSetName(PlayerRecord& record, const char* name) {
    // Clearing the field first leaves no remains of a longer old name to be sent along, and keeps
    // the last byte NUL, since at most 63 characters are copied.
    std::memset(record.name, 0, kPlayerNameSize);
    if (name != nullptr) {
        std::strncpy(record.name, name, kPlayerNameSize - 1);
    }
}

bool NetPackedPartFits(const std::uint8_t* part, std::uint32_t length) {
    if (length < 2) {
        return false;
    }
    std::uint32_t raw = std::uint32_t(part[0] | (part[1] << 8));
    // Run without an output buffer, just for the number of bytes the packed data would give.
    std::uint32_t produced = ZeroRunUnpack(nullptr, 0, part + 2, length - 2);
    // With a raw size of 100, a count from 92 to 100 passes, while 91 and 101 fail. Testing
    // produced <= raw first keeps the subtraction from wrapping.
    return produced <= raw && raw - produced <= 8;
}

NetCheck NetCheckMessage(const std::uint8_t* bytes, std::uint32_t received, std::uint32_t transportFrom,
                         const NetCheckContext& context) {
    if (bytes == nullptr || received < kNetHeaderSize) {
        return NetCheck::kShort;
    }
    // The cast is only there because NetMessage holds a writable pointer; the checks just read.
    NetMessage m{const_cast<std::uint8_t*>(bytes), received};
    NetHeader h = NetGetHeader(m);
    // Equality, not just a limit: after this the size field and the received length can be used
    // interchangeably.
    if (h.size != received) {
        return NetCheck::kSizeField;
    }
    if (h.from != transportFrom) {
        return NetCheck::kForged;
    }
    const TypeRule* rule = FindRule(h.type);
    if (rule == nullptr) {
        return NetCheck::kUnknownType;
    }
    // Answered before SenderAllowed, which would also refuse it but as kWrongSender.
    if (rule->sender == Sender::kLocal) {
        return NetCheck::kLocalOnly;
    }
    if (!SenderAllowed(rule->sender, h.from, context)) {
        return NetCheck::kWrongSender;
    }
    // Has to precede CheckBody, which subtracts the fixed sizes from the length without testing
    // again.
    if (received < rule->minSize || received > rule->maxSize) {
        return NetCheck::kBadSize;
    }
    return CheckBody(m, context);
}
