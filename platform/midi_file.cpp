// Our own reading of standard MIDI files: the synthesiser gets only files whose every length and count
// has been checked here, and the song's length comes from its tempo map.
#include <algorithm>
#include <map>

#include "platform/media_internal.h"

namespace platform::detail {

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Left(std::size_t n) const { return size_ - pos_ >= n; }
    bool U8(std::uint8_t& v) {
        if (!Left(1)) {
            return false;
        }
        v = data_[pos_++];
        return true;
    }
    bool U16(std::uint16_t& v) {
        std::uint8_t a = 0, b = 0;
        if (!U8(a) || !U8(b)) {
            return false;
        }
        v = std::uint16_t(a << 8 | b);
        return true;
    }
    bool U32(std::uint32_t& v) {
        std::uint16_t a = 0, b = 0;
        if (!U16(a) || !U16(b)) {
            return false;
        }
        v = std::uint32_t(a) << 16 | b;
        return true;
    }
    // Variable-length quantities are at most four bytes.
    bool Vlq(std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!U8(b)) {
                return false;
            }
            v = v << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool Skip(std::size_t n) {
        if (!Left(n)) {
            return false;
        }
        pos_ += n;
        return true;
    }
    bool Tag(const char* tag) {
        if (!Left(4) || !std::equal(tag, tag + 4, data_ + pos_)) {
            return false;
        }
        pos_ += 4;
        return true;
    }
    std::size_t Pos() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Channel messages carry two data bytes, except program change and channel pressure.
int DataBytes(std::uint8_t status) {
    std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// One track's events; tempo changes go into the map by absolute tick. Answers the track's last tick.
bool ReadTrack(Reader& in, std::uint32_t length, std::map<std::uint64_t, std::uint32_t>& tempos,
               std::uint64_t& endTick) {
    std::size_t end = in.Pos() + length;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (in.Pos() < end) {
        std::uint32_t delta = 0;
        std::uint8_t status = 0;
        if (!in.Vlq(delta) || !in.U8(status)) {
            return false;
        }
        tick += delta;
        if (status == 0xFF) {
            std::uint8_t type = 0;
            std::uint32_t len = 0;
            if (!in.U8(type) || !in.Vlq(len) || !in.Left(len)) {
                return false;
            }
            if (type == 0x51 && len == 3) {
                std::uint8_t a = 0, b = 0, c = 0;
                in.U8(a);
                in.U8(b);
                in.U8(c);
                std::uint32_t tempo = std::uint32_t(a) << 16 | std::uint32_t(b) << 8 | c;
                tempos[tick] = tempo == 0 ? 1 : tempo;
            } else {
                in.Skip(len);
            }
            if (type == 0x2F) {
                break;
            }
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t len = 0;
            if (!in.Vlq(len) || !in.Skip(len)) {
                return false;
            }
            running = 0;
        } else if (status & 0x80) {
            if (status > 0xF0) {
                return false; // system messages have no place in a file
            }
            running = status;
            if (!in.Skip(std::size_t(DataBytes(status)))) {
                return false;
            }
        } else {
            // Running status: this byte is the first data byte of the last channel message.
            if (running == 0 || !in.Skip(std::size_t(DataBytes(running) - 1))) {
                return false;
            }
        }
        if (in.Pos() > end) {
            return false;
        }
    }
    endTick = tick;
    return in.Pos() <= end && in.Skip(end - in.Pos());
}

} // namespace

bool ReadMidiFileInfo(const std::uint8_t* data, std::size_t size, MidiFileInfo& info) {
    Reader in(data, size);
    std::uint32_t headerLength = 0;
    std::uint16_t format = 0, tracks = 0, division = 0;
    if (!in.Tag("MThd") || !in.U32(headerLength) || headerLength < 6 || !in.U16(format) || !in.U16(tracks) ||
        !in.U16(division) || !in.Skip(headerLength - 6)) {
        return false;
    }
    if (format > 2 || tracks == 0 || division == 0) {
        return false;
    }
    // Ticks per quarter note, or SMPTE frames per second times ticks per frame.
    bool smpte = (division & 0x8000) != 0;
    std::uint32_t ticksPerSecond = 0;
    if (smpte) {
        int fps = -std::int8_t(division >> 8);
        ticksPerSecond = std::uint32_t(fps) * (division & 0xFF);
        if (fps <= 0 || ticksPerSecond == 0) {
            return false;
        }
    }
    std::map<std::uint64_t, std::uint32_t> tempos;
    std::uint64_t lastTick = 0;
    for (std::uint16_t t = 0; t < tracks; ++t) {
        std::uint32_t length = 0;
        if (!in.Tag("MTrk") || !in.U32(length) || !in.Left(length)) {
            return false;
        }
        std::uint64_t endTick = 0;
        if (!ReadTrack(in, length, tempos, endTick)) {
            return false;
        }
        lastTick = std::max(lastTick, endTick);
    }
    std::uint64_t us = 0;
    if (smpte) {
        us = lastTick * 1000000 / ticksPerSecond;
    } else {
        std::uint64_t tick = 0;
        std::uint32_t tempo = 500000; // 120 beats a minute until the file says otherwise
        for (const auto& [at, value] : tempos) {
            if (at >= lastTick) {
                break;
            }
            us += (at - tick) * tempo / division;
            tick = at;
            tempo = value;
        }
        us += (lastTick - tick) * tempo / division;
    }
    info.format = format;
    info.trackCount = tracks;
    info.durationMs = std::uint32_t(std::min<std::uint64_t>(us / 1000, 0xFFFFFFFFu));
    return true;
}

} // namespace platform::detail
