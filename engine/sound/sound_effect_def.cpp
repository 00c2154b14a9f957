/*
 * Loads, checks and reads sound effect definitions: binary records with a fixed header, optional
 * parameters, an optional envelope and an optional name. GetSoundEffectDef fetches a record with
 * SidConvertByteOrder as its converter, checks the result and hands out a handle that the caller
 * gives back through ReleaseSoundEffectDef. ReadLayout is the one place where counts and offsets
 * are validated, and the converter, the accessors and the envelope code all pass through it first.
 * Each accessor locks the record just for its own call.
 */
#include "engine/sound/sound_effect_def.h"

#include <algorithm>
#include <cstring>

#include "engine/core/file_tag.h"
#include "engine/core/resource_manager.h"

namespace {

// A version 0 header ends at byte 38. Later versions add a 16-bit parameter count there, with the
// 32-bit parameters from byte 40. An envelope point holds volume, signed pan and a 32-bit
// duration.
constexpr std::uint32_t kHeaderV0 = 38;
constexpr std::uint32_t kParamsAt = 40;
constexpr std::uint32_t kPointSize = 8;

std::uint16_t Get16(const std::uint8_t* p, bool big) {
    return big ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : ResourceGetU16(p);
}
std::uint32_t Get32(const std::uint8_t* p, bool big) {
    return big ? (static_cast<std::uint32_t>(Get16(p, true)) << 16) | Get16(p + 2, true) : ResourceGetU32(p);
}

// Offsets count from the start of the record, and 0 means that the part is absent.
struct SidLayout {
    std::uint32_t headerEnd = 0;
    std::uint16_t params = 0;
    std::uint16_t points = 0;
    std::uint32_t envelope = 0;
    std::uint32_t name = 0;
};

// Every count and offset against the record's size, in the byte order given.
bool ReadLayout(const std::uint8_t* p, std::uint32_t size, bool big, SidLayout& out) {
    if (p == nullptr || size < kHeaderV0) {
        return false;
    }
    const FileTag tag = big ? Reverse32(ResourceGetU32(p)) : ResourceGetU32(p);
    if (!FileTagValid(tag)) {
        return false;
    }
    SidLayout l;
    l.headerEnd = kHeaderV0;
    if (FileTagVersion(tag) >= 1) {
        if (size < kParamsAt) {
            return false;
        }
        l.params = Get16(p + 38, big);
        // Three parameters end the header at 40 + 12 = 52. The count has 16 bits, so the sum
        // cannot overflow.
        l.headerEnd = kParamsAt + 4u * l.params;
        if (l.headerEnd > size) {
            return false;
        }
    }
    l.points = Get16(p + 26, big);
    l.envelope = Get32(p + 28, big);
    l.name = Get32(p + 32, big);
    // The points are swapped in place: they may not overlap the header, nor run past the record.
    if (l.envelope != 0 &&
        (l.envelope < l.headerEnd || static_cast<std::uint64_t>(l.envelope) + kPointSize * l.points > size)) {
        return false;
    }
    // The name is not swapped: it may not share bytes with what is, or the swap would move its end.
    if (l.name != 0) {
        // With two points at 60 the envelope ends at 76. A name at 52 must then have its zero byte
        // before 60, a name at 70 is refused, and a name at 76 is searched to the end of the
        // record.
        const std::uint64_t envelopeEnd = l.envelope + static_cast<std::uint64_t>(kPointSize) * l.points;
        std::uint64_t limit = size;
        if (l.envelope != 0 && l.name < l.envelope) {
            limit = l.envelope;
        } else if (l.envelope != 0 && l.name < envelopeEnd) {
            return false;
        }
        if (l.name < l.headerEnd || l.name >= limit ||
            std::memchr(p + l.name, 0, static_cast<std::size_t>(limit - l.name)) == nullptr) {
            return false;
        }
    }
    // Written only after every check has passed, so a refused record leaves the caller's layout
    // untouched.
    out = l;
    return true;
}

void Swap16(std::uint8_t* p) {
    CopyReversed16(p, p);
}
void Swap32(std::uint8_t* p) {
    CopyReversed32(p, p);
}

// The locked record of a definition, checked, for the life of the object.
class SidLock {
public:
    explicit SidLock(MemHandle def) : def_(def) {
        p_ = static_cast<std::uint8_t*>(MemHandleLock(def));
        // A record that fails the check is unlocked at once and the pointer cleared, so the
        // destructor does not unlock it a second time.
        if (p_ != nullptr && !ReadLayout(p_, MemHandleSize(def), false, layout_)) {
            MemHandleUnlock(def_);
            p_ = nullptr;
        }
    }
    ~SidLock() {
        if (p_ != nullptr) {
            MemHandleUnlock(def_);
        }
    }
    SidLock(const SidLock&) = delete;
    SidLock& operator=(const SidLock&) = delete;

    std::uint8_t* Data() const { return p_; }
    std::uint32_t Size() const { return MemHandleSize(def_); }
    const SidLayout& Layout() const { return layout_; }
    // There is no bounds check here: offsets must lie in the 38-byte header or in parameters
    // already checked against the layout.
    std::uint16_t U16(std::uint32_t at) const { return p_ == nullptr ? 0 : ResourceGetU16(p_ + at); }
    std::uint32_t U32(std::uint32_t at) const { return p_ == nullptr ? 0 : ResourceGetU32(p_ + at); }

private:
    MemHandle def_ = 0;
    std::uint8_t* p_ = nullptr;
    SidLayout layout_;
};

} // namespace

int SidConvertByteOrder(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    SidLayout l;
    // The layout is read before the first swap, and the loops below use this copy, because the
    // counts and offsets in the record change order on the way. A refused record is left
    // unchanged.
    if (!ReadLayout(p, size, true, l)) {
        return 0;
    }
    // A later version without parameters still ends its header at 40, so 38 identifies version 0
    // alone.
    const bool versioned = l.headerEnd != kHeaderV0;
    Swap32(p);
    Swap32(p + 4);
    for (std::uint32_t at : {8u, 10u}) {
        Swap16(p + at);
    }
    Swap32(p + 12);
    Swap32(p + 16);
    for (std::uint32_t at : {20u, 22u, 24u, 26u}) {
        Swap16(p + at);
    }
    Swap32(p + 28);
    Swap32(p + 32);
    if (versioned) {
        Swap16(p + 38);
        for (std::uint32_t i = 0; i < l.params; ++i) {
            Swap32(p + kParamsAt + 4 * i);
        }
    }
    if (l.envelope != 0) {
        for (std::uint32_t i = 0; i < l.points; ++i) {
            std::uint8_t* point = p + l.envelope + kPointSize * i;
            Swap16(point);
            Swap16(point + 2);
            Swap32(point + 4);
        }
    }
    return 1;
}

bool SidRecordFits(const std::uint8_t* data, std::uint32_t size) {
    SidLayout l;
    return ReadLayout(data, size, false, l);
}

MemHandle GetSoundEffectDef(std::uint16_t id) {
    MemHandle def = GetTaggedResource(kSidResourceType, id, SidConvertByteOrder);
    if (def == 0) {
        return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(def));
    // Checked again in converted order, so a handle that is returned has passed ReadLayout once as
    // the accessors will read it.
    const bool fits = SidRecordFits(p, MemHandleSize(def));
    if (p != nullptr) {
        MemHandleUnlock(def);
    }
    if (!fits) {
        ReleaseResource(&def);
        return 0;
    }
    return def;
}

void ReleaseSoundEffectDef(MemHandle* def) {
    if (def != nullptr && *def != 0) {
        ReleaseResource(def);
        *def = 0;
    }
}

// The temporary lock lasts until the value has been read. A record that cannot be locked or fails
// the check gives 0, which looks the same as a stored 0; the getters below work alike.
std::uint32_t GetSidSampleId(MemHandle def) {
    return SidLock(def).U32(4);
}
std::uint16_t GetSidFlags(MemHandle def) {
    return SidLock(def).U16(8);
}
std::int16_t GetSidPriority(MemHandle def) {
    return static_cast<std::int16_t>(SidLock(def).U16(10));
}
std::uint32_t GetSidChannelMask(MemHandle def) {
    return SidLock(def).U32(12);
}
std::uint32_t GetSidRateFactor(MemHandle def) {
    return SidLock(def).U32(16);
}
std::uint16_t GetSidVolume(MemHandle def) {
    return SidLock(def).U16(20);
}
std::int16_t GetSidPan(MemHandle def) {
    return static_cast<std::int16_t>(SidLock(def).U16(22));
}

bool SidHasEnvelope(MemHandle def) {
    SidLock lock(def);
    return lock.Data() != nullptr && lock.Layout().envelope != 0;
}

void GetSidName(MemHandle def, std::span<char> buffer) {
    if (buffer.empty()) {
        return;
    }
    buffer[0] = '\0';
    SidLock lock(def);
    if (lock.Data() == nullptr || lock.Layout().name == 0) {
        return;
    }
    const char* name = reinterpret_cast<const char*>(lock.Data() + lock.Layout().name);
    // strlen stays inside the record because ReadLayout found the zero byte. A longer name is cut:
    // a buffer of 8 takes 7 characters and the terminator.
    const std::size_t n = std::min(std::strlen(name), buffer.size() - 1);
    std::memcpy(buffer.data(), name, n);
    buffer[n] = '\0';
}

std::uint16_t GetSidParamCount(MemHandle def) {
    SidLock lock(def);
    return lock.Data() == nullptr ? 0 : lock.Layout().params;
}

std::uint32_t GetSidParam(MemHandle def, int index) {
    SidLock lock(def);
    if (lock.Data() == nullptr || index < 0 || index >= lock.Layout().params) {
        return 0;
    }
    return lock.U32(kParamsAt + 4u * static_cast<std::uint32_t>(index));
}

int SetSidParam(MemHandle def, int index, std::uint32_t value) {
    SidLock lock(def);
    if (lock.Data() == nullptr || index < 0 || index >= lock.Layout().params) {
        return 0;
    }
    // Changes the loaded record itself, so later reads through this handle see the new value.
    ResourcePutU32(lock.Data() + kParamsAt + 4u * static_cast<std::uint32_t>(index), value);
    return 1;
}

EnvelopeLevel EnvelopeAtRecord(const std::uint8_t* data, std::uint32_t size, std::uint32_t t) {
    SidLayout l;
    if (!ReadLayout(data, size, false, l)) {
        return {};
    }
    const EnvelopeLevel start{ResourceGetU16(data + 20), static_cast<std::int16_t>(ResourceGetU16(data + 22))};
    if (l.envelope == 0) {
        return start;
    }
    // Summed in 64 bits, since a few long 32-bit durations could overflow a smaller total.
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < l.points; ++i) {
        total += ResourceGetU32(data + l.envelope + kPointSize * i + 4);
    }
    std::uint64_t rest = t;
    // A repeating envelope: walking it round and round ends at the same place as this, in bounded time.
    if ((ResourceGetU16(data + 8) & kSidEnvelopeRepeats) != 0 && total > 0 && rest > total) {
        // Maps later times to 1..total, not 0..total-1, so the end of a round keeps the last
        // point's level. With a total of 150, 151 becomes 1 and 300 becomes 150.
        rest = (rest - 1) % total + 1;
    }
    EnvelopeLevel v = start;
    for (std::uint32_t i = 0; i < l.points; ++i) {
        const std::uint8_t* point = data + l.envelope + kPointSize * i;
        const std::int32_t volume = ResourceGetU16(point);
        const std::int32_t pan = static_cast<std::int16_t>(ResourceGetU16(point + 2));
        const std::uint64_t d = ResourceGetU32(point + 4);
        // A point with duration 0 is a jump: its level is taken at once and the division below is
        // never reached with 0. Otherwise the level moves in a straight line: from volume 100 to
        // 200 over 50, time 25 gives 100 + 100 * 25 / 50 = 150.
        if (d != 0 && rest <= d) {
            const auto r = static_cast<std::int64_t>(rest);
            const auto dd = static_cast<std::int64_t>(d);
            v.volume += static_cast<std::int32_t>((volume - v.volume) * r / dd);
            v.pan += static_cast<std::int32_t>((pan - v.pan) * r / dd);
            return v;
        }
        v = {volume, pan};
        // Cannot go below zero: either the duration is 0 or the remaining time is longer. Once the
        // points run out, the last level holds.
        rest -= d;
    }
    return v;
}

EnvelopeLevel EnvelopeAt(MemHandle def, std::uint32_t t) {
    SidLock lock(def);
    if (lock.Data() == nullptr) {
        return {};
    }
    return EnvelopeAtRecord(lock.Data(), lock.Size(), t);
}

// The time is compared directly with the point durations, so those are in milliseconds too.
std::int32_t GetSidEnvelopePan(MemHandle def, std::uint32_t ms) {
    return EnvelopeAt(def, ms).pan;
}
