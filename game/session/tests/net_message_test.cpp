/*
 * Builds session messages as byte vectors and checks how they are read, judged and unpacked. Small
 * builders make well-formed messages; the table-driven test then bends one detail per row and
 * names the exact NetCheck answer it expects from NetCheckMessage. The last test takes its bytes
 * from the fixture writers instead, so it shows that a second writer agrees on the layout, and
 * follows a bundle from the check through to its unpacked payload. That test alone needs the
 * handle pool and changes the shared net mode, and it puts both back at its end.
 */
#include "game/session/net_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/memory_handles.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/zero_run.h"
#include "tools/fixtures/net_messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The size is the whole message, header included, so 20 means a bare header. The default sequence
// is nonzero because 0 is the wildcard, which the check refuses for controls and bundles; a row
// that wants that answer passes 0 itself. The sequence has to go in before the return, which
// copies the bytes out of the local buffer.
Bytes Msg(std::uint32_t type, std::uint32_t from, std::uint32_t to, std::uint32_t size, std::uint32_t sequence = 7) {
    NetMessageBuffer b = NetMakeMessage(type, from, to, size);
    NetMessage m = b.View();
    NetPutU32(m, kNetSequenceOffset, sequence);
    return b.bytes;
}

// Points into the vector without owning it, so a resize of the vector leaves the view stale. Take
// it after the last resize, as the half-record row does.
NetMessage View(Bytes& b) {
    return NetMessage{b.data(), std::uint32_t(b.size())};
}

// Copies only the characters. The terminator is the byte right after them, already counted in
// kTextFixedSize and left as NetMakeMessage made it.
Bytes Text(std::uint32_t from, std::uint32_t to, const std::string& text) {
    Bytes b = Msg(kNetMsgText, from, to, kTextFixedSize + std::uint32_t(text.size()));
    std::memcpy(b.data() + kTextOffset, text.data(), text.size());
    return b;
}

// Sender and record id are separate so that they can disagree: 5 with 5 is a player's own update
// and passes, 5 with 6 is refused as kWrongSender.
Bytes Update(std::uint32_t from, std::uint32_t recordId) {
    Bytes b = Msg(kNetMsgPlayerUpdate, from, 1, kPlayerMessageSize);
    PlayerRecord r;
    r.id = recordId;
    PlayerRecordSetName(r, "me");
    NetMessage m = View(b);
    NetPutPlayerRecord(m, kNetHeaderSize, r);
    return b;
}

// The size always matches the record count, so a bad count or slot number is refused for itself
// and not for a wrong size field. The records stay as NetMakeMessage left them.
Bytes Table(std::uint32_t records, std::uint16_t slots = 8) {
    Bytes b = Msg(kNetMsgPlayerTable, 1, 0, kPlayerTableHeadSize + kPlayerRecordSize * records);
    NetMessage m = View(b);
    NetPutU16(m, kNetHeaderSize, slots);
    return b;
}

// A bundle whose second part is the packed form of `raw`, with the raw size as given.
Bytes Bundle(const Bytes& raw, std::uint32_t claimedRaw, std::uint32_t sequence = 7) {
    // Leaves room for a packed form longer than its input: 16 raw bytes get 16 + 2 + 3 = 21.
    Bytes packed(raw.size() + raw.size() / 8 + 3);
    std::uint32_t p = ZeroRunPack(packed.data(), std::uint32_t(packed.size()), raw.data(), std::uint32_t(raw.size()));
    Bytes b = Msg(kNetMsgWorldBundle, 1, 0, kBundleHeadSize + 2 + p, sequence);
    // The claimed size goes low byte first, ahead of the packed bytes: 400 is 0x90, then 0x01. The
    // first part's length, at kNetHeaderSize, is left untouched.
    b[kBundleHeadSize] = std::uint8_t(claimedRaw);
    b[kBundleHeadSize + 1] = std::uint8_t(claimedRaw >> 8);
    std::memcpy(b.data() + kBundleHeadSize + 2, packed.data(), p);
    return b;
}

} // namespace

TEST(NetMessage, PlayerRecordRoundTripsFieldByFieldAndNamesEndInTheirField) {
    // Exactly one record fits after the header, so reading from one byte further on would pass the
    // end and gives a record with id 0.
    Bytes b = Msg(kNetMsgPlayerUpdate, 5, 1, kPlayerMessageSize);
    NetMessage m = View(b);
    PlayerRecord r;
    r.id = 0x01020304;
    PlayerRecordSetName(r, "Zed");
    r.character = 2;
    r.colour = 7;
    r.ready = 1;
    NetPutPlayerRecord(m, kNetHeaderSize, r);
    EXPECT_EQ(b[20], 0x04); // little-endian on the wire
    EXPECT_EQ(b[24], 'Z');
    EXPECT_EQ(b[88], 2);
    EXPECT_EQ(b[90], 7);
    // Fills the whole name field, leaving no terminator. The reader must end the name inside its
    // field, which costs the last character, and still find the colour behind it.
    std::memset(b.data() + 24, 'x', kPlayerNameSize);
    PlayerRecord back = NetReadPlayerRecord(m, kNetHeaderSize);
    EXPECT_EQ(back.id, r.id);
    EXPECT_EQ(std::strlen(back.name), kPlayerNameSize - 1);
    EXPECT_EQ(back.colour, 7);
    // A record that would pass the end is not read.
    EXPECT_EQ(NetReadPlayerRecord(m, kNetHeaderSize + 1).id, 0u);
}

TEST(NetMessage, CheckedViewRefusesEveryKindOfBadMessage) {
    // The receiving side's own id, the host's id and the net mode. The two sides differ only in
    // the first: 1 is the host itself, 5 a client.
    const NetCheckContext host{1, 1, 2};
    const NetCheckContext client{5, 1, 2};
    // The sender as the transport reports it, apart from the one written in the header. The forged
    // row has 1 in the header against 5 here.
    const std::uint32_t peer = 5;
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        std::uint32_t transportFrom;
        NetCheckContext context;
        NetCheck expected;
    };
    const Case cases[] = {
        {"controls", [] { return Msg(kNetMsgControls, 5, 1, 28); }, peer, host, NetCheck::kOk},
        {"truncated", [] { return Bytes(10, 0); }, peer, host, NetCheck::kShort},
        {"size field short of the bytes",
         [] {
             // The header still says 20 after the vector grows to 24.
             Bytes b = Msg(kNetMsgLevelLoaded, 5, 1, 20);
             b.resize(24);
             return b;
         },
         peer, host, NetCheck::kSizeField},
        {"size field beyond the bytes",
         [] {
             Bytes b = Msg(kNetMsgControls, 5, 1, 28);
             b.resize(24);
             return b;
         },
         peer, host, NetCheck::kSizeField},
        {"forged sender", [] { return Msg(kNetMsgLevelLoaded, 1, 1, 20); }, peer, host, NetCheck::kForged},
        {"unknown type", [] { return Msg(999, 5, 1, 20); }, peer, host, NetCheck::kUnknownType},
        {"join made on the host only", [] { return Msg(kNetMsgPlayerJoined, 5, 1, 96); }, peer, host,
         NetCheck::kLocalOnly},
        {"host gone from the wire", [] { return Msg(kNetMsgHostGone, 1, 5, 20); }, 1, client, NetCheck::kLocalOnly},
        {"world part outside a bundle", [] { return Msg(kNetMsgWorldAdd, 1, 0, 40); }, 1, client, NetCheck::kLocalOnly},
        {"host-only start from a client", [] { return Msg(kNetMsgStartGame, 5, 20, 20); }, peer, host,
         NetCheck::kWrongSender},
        {"refusal from a client", [] { return Msg(kNetMsgRefused, 5, 1, 20); }, peer, host, NetCheck::kWrongSender},
        {"table from a client", [] { return Table(0); }, 1, host, NetCheck::kWrongSender},
        {"client-only loaded at a client", [] { return Msg(kNetMsgLevelLoaded, 1, 5, 20); }, 1, client,
         NetCheck::kWrongSender},
        {"update of another player", [] { return Update(5, 6); }, peer, host, NetCheck::kWrongSender},
        {"own update", [] { return Update(5, 5); }, peer, host, NetCheck::kOk},
        {"controls short", [] { return Msg(kNetMsgControls, 5, 1, 24); }, peer, host, NetCheck::kBadSize},
        {"controls with the wildcard sequence", [] { return Msg(kNetMsgControls, 5, 1, 28, 0); }, peer, host,
         NetCheck::kWildcard},
        {"text", [] { return Text(5, 1, "hello"); }, peer, host, NetCheck::kOk},
        {"text relayed by the host", [] { return Text(1, 20, "hello"); }, 1, client, NetCheck::kOk},
        {"text between clients", [] { return Text(6, 20, "hello"); }, 6, client, NetCheck::kWrongSender},
        {"text without its end",
         [] {
             Bytes b = Text(5, 1, "hello");
             // The five letters take offsets 0 to 4, so this overwrites the terminator.
             b[kTextOffset + 5] = '!';
             return b;
         },
         peer, host, NetCheck::kBadText},
        {"text too long", [] { return Text(5, 1, std::string(256, 'a')); }, peer, host, NetCheck::kBadSize},
        {"table", [] { return Table(2); }, 1, client, NetCheck::kOk},
        {"table of nine", [] { return Table(9); }, 1, client, NetCheck::kBadSize},
        {"table of half a record",
         [] {
             Bytes b = Table(1);
             b.resize(b.size() - 38);
             NetMessage m = View(b);
             // Makes the size field agree with the shortened bytes; otherwise the answer would be
             // kSizeField and the half record would go untested.
             NetPutU32(m, kNetSizeOffset, std::uint32_t(b.size()));
             return b;
         },
         1, client, NetCheck::kBadSize},
        {"table of seven slots", [] { return Table(1, 7); }, 1, client, NetCheck::kBadSize},
        {"bundle",
         [] {
             return Bundle(Bytes{1, 0, 2, 0, 0, 0, 0, 0, 3}, 9);
         },
         1, client, NetCheck::kOk},
        {"bundle with the wildcard sequence",
         [] {
             return Bundle(Bytes{1, 2}, 2, 0);
         },
         1, client, NetCheck::kWildcard},
        {"bundle whose raw size its bytes cannot give",
         [] {
             return Bundle(Bytes{1, 2}, 400);
         },
         1, client, NetCheck::kBadPart},
        {"bundle whose bytes overrun their raw size", [] { return Bundle(Bytes(16, 1), 4); }, 1, client,
         NetCheck::kBadPart},
        {"bundle whose first part passes the end",
         [] {
             Bytes b = Msg(kNetMsgWorldBundle, 1, 0, 30);
             // The length takes bytes 20 and 21, which leaves 8 of the 30. A first part of 9 would
             // end at 31; the single-play row below uses 8 and just fits.
             b[kNetHeaderSize] = 9;
             return b;
         },
         1, client, NetCheck::kBadPart},
        {"bundle in single play is raw",
         [] {
             Bytes b = Msg(kNetMsgWorldBundle, 1, 0, 30);
             b[kNetHeaderSize] = 8;
             return b;
         },
         1, NetCheckContext{5, 1, 1}, NetCheck::kOk},
        {"empty file chunk", [] { return Msg(kNetMsgFileChunk, 1, 20, 20); }, 1, client, NetCheck::kBadSize},
        {"oversized file chunk", [] { return Msg(kNetMsgFileChunk, 1, 20, 20 + 2049); }, 1, client, NetCheck::kBadSize},
        {"level file name without its end",
         [] {
             Bytes b = Msg(kNetMsgLevelInfo, 1, 20, kLevelInfoSize);
             // Unlike a text, this name has a fixed field, so filling it to the brim is what
             // removes the terminator.
             std::memset(b.data() + kLevelFileNameOffset, 'f', kLevelFileNameSize);
             return b;
         },
         1, client, NetCheck::kBadText},
        {"options", [] { return Msg(kNetMsgGameOptions, 1, 20, 36); }, 1, client, NetCheck::kOk},
        {"standings of the wrong size", [] { return Msg(kNetMsgStandings, 1, 5, 147); }, 1, client, NetCheck::kBadSize},
    };
    for (const Case& c : cases) {
        Bytes b = c.make();
        // EXPECT lets the remaining rows run after a failure, and the label tells which row
        // failed.
        EXPECT_EQ(NetCheckMessage(b.data(), std::uint32_t(b.size()), c.transportFrom, c.context), c.expected) << c.what;
    }
}

TEST(NetMessage, WrittenWireDataReadsBackThroughTheCheckedView) {
    // The payload of a received message lives behind a memory handle, so the pool must exist
    // before the part is made and outlast its deletion.
    ASSERT_EQ(MemHandleInit(64, 16), 1);
    const NetCheckContext client{5, 1, 2};
    fixtures::NetBytes raw = {5, 0, 0, 7, 0, 0, 0, 0, 0, 9, 1, 1, 0, 0, 0, 0, 2};
    fixtures::NetBytes bundle = fixtures::BundleBytes(kNetMsgWorldBundle, 1, 11, raw, {0, 0, 3}, true);
    ASSERT_EQ(NetCheckMessage(bundle.data(), std::uint32_t(bundle.size()), 1, client), NetCheck::kOk);
    // NewReceivedMessage is given no context, unlike the check, so the mode has to be set globally
    // for the part to be unpacked.
    NetSetMode(2);
    NetMessage m{bundle.data(), std::uint32_t(bundle.size())};
    std::uint32_t a = NetGetU16(m, kNetHeaderSize);
    ReceivedMessage* part = NewReceivedMessage(NetHeader{600, 1, 0, 11, 0}, bundle.data() + kBundleHeadSize, a);
    ASSERT_NE(part, nullptr);
    // The length passed in was the packed one; the header must now carry the unpacked 17 bytes.
    ASSERT_EQ(part->header.size, raw.size());
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(part->payload));
    EXPECT_EQ(fixtures::NetBytes(p, p + raw.size()), raw);
    MemHandleUnlock(part->payload);
    DeleteReceivedMessage(&part);
    // The mode would otherwise carry over into later tests in the same process.
    NetSetMode(kNetModeSingle);

    fixtures::NetBytes text = fixtures::TextBytes(1, 20, 4, 7, 2, "relayed");
    EXPECT_EQ(NetCheckMessage(text.data(), std::uint32_t(text.size()), 1, client), NetCheck::kOk);
    MemHandleShutdown();
}
