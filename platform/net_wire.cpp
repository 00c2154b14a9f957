/*
 * Packs the session query, its answer and the frames into flat little-endian bytes and unpacks
 * them again. The encoders append fields through the Put helpers; the decoders pull them in the
 * same order through a Reader, whose failure flag sticks, so a decoder can read straight through
 * and judge the result once at the end. Field order is a contract between each encoder and its
 * decoder: changing one side alone breaks the exchange.
 */
#include "platform/net_wire.h"

#include <algorithm>
#include <cstring>

namespace platform::detail {
namespace {

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Low byte first, whatever the machine's own order: kQueryMagic 0x51325047 leaves as 47 50 32 51.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(v >> (8 * i)));
    }
}

void PutGuid(std::vector<std::uint8_t>& out, const Guid& g) {
    for (std::uint8_t b : g.bytes) {
        out.push_back(b);
    }
}

// A name field always carries its NUL: longer names are cut.
void PutName(std::vector<std::uint8_t>& out, const std::string& name) {
    // strlen stops at the first NUL, so a name with one inside is cut there. The rest of the field
    // is zero-filled, which keeps its size fixed.
    std::size_t n = std::min<std::size_t>(std::strlen(name.c_str()), kNetNameSize - 1);
    for (std::size_t i = 0; i < kNetNameSize; ++i) {
        out.push_back(i < n ? std::uint8_t(name[i]) : 0);
    }
}

// A reader that never passes its end; every getter answers 0 once it would.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    // Once false it stays false, so later getters fail too and AtEnd rejects the whole input.
    bool ok = true;

    bool Need(std::size_t n) {
        // pos never exceeds size, so the subtraction cannot wrap.
        if (!ok || size - pos < n) {
            ok = false;
            return false;
        }
        return true;
    }
    std::uint16_t U16() {
        if (!Need(2)) {
            return 0;
        }
        std::uint16_t v = std::uint16_t(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Need(4)) {
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= std::uint32_t(data[pos + std::size_t(i)]) << (8 * i);
        }
        pos += 4;
        return v;
    }
    Guid GetGuid() {
        Guid g;
        if (Need(16)) {
            std::memcpy(g.bytes.data(), data + pos, 16);
            pos += 16;
        }
        return g;
    }
    std::string Name() {
        if (!Need(kNetNameSize)) {
            return {};
        }
        const std::uint8_t* field = data + pos;
        pos += kNetNameSize;
        const void* nul = std::memchr(field, 0, kNetNameSize);
        if (nul == nullptr) {
            ok = false;
            return {};
        }
        return std::string(reinterpret_cast<const char*>(field),
                           std::size_t(static_cast<const std::uint8_t*>(nul) - field));
    }
    // Leftover bytes are a failure just as missing ones are.
    bool AtEnd() const { return ok && pos == size; }
};

} // namespace

std::vector<std::uint8_t> EncodeQuery(const Guid& application) {
    std::vector<std::uint8_t> out;
    PutU32(out, kQueryMagic);
    PutGuid(out, application);
    return out;
}

bool DecodeQuery(const std::uint8_t* data, std::size_t size, Guid& application) {
    Reader r{data, size};
    if (r.U32() != kQueryMagic) {
        return false;
    }
    // application may be overwritten even when the decode then fails, so it counts only after a
    // true result.
    application = r.GetGuid();
    return r.AtEnd();
}

std::vector<std::uint8_t> EncodeAnswer(const SessionAnswer& answer) {
    std::vector<std::uint8_t> out;
    PutU32(out, kAnswerMagic);
    PutGuid(out, answer.instance);
    PutName(out, answer.name);
    PutU16(out, answer.maxPlayers);
    PutU16(out, answer.currentPlayers);
    PutU16(out, answer.port);
    return out;
}

bool DecodeAnswer(const std::uint8_t* data, std::size_t size, SessionAnswer& answer) {
    Reader r{data, size};
    if (r.U32() != kAnswerMagic) {
        return false;
    }
    answer.instance = r.GetGuid();
    answer.name = r.Name();
    answer.maxPlayers = r.U16();
    answer.currentPlayers = r.U16();
    answer.port = r.U16();
    // Beyond the exact length, an answer needs a nonzero port and no more players than its
    // maximum: 2 of 2 passes, 3 of 2 is refused.
    return r.AtEnd() && answer.port != 0 && answer.currentPlayers <= answer.maxPlayers;
}

std::vector<std::uint8_t> EncodeFrame(const Frame& f) {
    std::vector<std::uint8_t> out;
    out.push_back(std::uint8_t(f.kind));
    switch (f.kind) {
    case FrameKind::kJoin:
        PutGuid(out, f.instance);
        PutGuid(out, f.application);
        break;
    case FrameKind::kWelcome:
        PutGuid(out, f.instance);
        PutU32(out, f.flags);
        PutU16(out, f.maxPlayers);
        PutU16(out, f.currentPlayers);
        PutName(out, f.name);
        break;
    case FrameKind::kRefuse:
        break;
    case FrameKind::kCreatePlayer:
        PutU32(out, f.flags);
        PutName(out, f.name);
        break;
    case FrameKind::kPlayerCreated:
    case FrameKind::kNoticeDestroy:
        PutU32(out, f.id);
        break;
    case FrameKind::kData:
        PutU32(out, f.id);
        PutU32(out, f.to);
        // Nine bytes are in place by now (kind, id, to), matching kDataHeaderSize, so the resize
        // only adds room for the payload. An empty payload skips the copy, as its pointer may be
        // null.
        if (f.payloadSize != 0) {
            out.resize(kDataHeaderSize + f.payloadSize);
            std::memcpy(out.data() + kDataHeaderSize, f.payload, f.payloadSize);
        }
        break;
    case FrameKind::kNoticeCreate:
        PutU32(out, f.id);
        PutName(out, f.name);
        break;
    }
    return out;
}

bool DecodeFrame(const std::uint8_t* data, std::size_t size, Frame& f) {
    Reader r{data, size};
    if (!r.Need(1)) {
        return false;
    }
    // Clears what the caller's frame held, so fields this kind does not carry read as their
    // defaults.
    f = Frame{};
    std::uint8_t kind = data[r.pos++];
    f.kind = FrameKind(kind);
    switch (f.kind) {
    case FrameKind::kJoin:
        f.instance = r.GetGuid();
        f.application = r.GetGuid();
        break;
    case FrameKind::kWelcome:
        f.instance = r.GetGuid();
        f.flags = r.U32();
        f.maxPlayers = r.U16();
        f.currentPlayers = r.U16();
        f.name = r.Name();
        break;
    case FrameKind::kRefuse:
        break;
    case FrameKind::kCreatePlayer:
        f.flags = r.U32();
        f.name = r.Name();
        break;
    case FrameKind::kPlayerCreated:
    case FrameKind::kNoticeDestroy:
        f.id = r.U32();
        break;
    case FrameKind::kData:
        f.id = r.U32();
        f.to = r.U32();
        // The payload has no length field; it is whatever follows the header, so a 20-byte frame
        // carries 11 bytes.
        if (!r.ok || size - r.pos > kNetMaxMessage) {
            return false;
        }
        // Nothing is copied: the payload is valid only as long as the caller's bytes are.
        f.payload = data + r.pos;
        f.payloadSize = size - r.pos;
        // Marks the payload as consumed; without this AtEnd would refuse a data frame that carries
        // one.
        r.pos = size;
        break;
    case FrameKind::kNoticeCreate:
        f.id = r.U32();
        f.name = r.Name();
        break;
    default:
        return false;
    }
    return r.AtEnd();
}

} // namespace platform::detail
