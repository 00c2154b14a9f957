// CD-audio track files: read by libsndfile in blocks, brought to the output's rate and stereo by
// libswresample. Memory-backed readers use libsndfile's virtual I/O over a private copy.
#include <sndfile.h>
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/media_internal.h"

namespace platform::detail {

// Owns one open sound file, its resampler and, for a track opened from memory, the bytes
// themselves. Start must succeed before LengthMs, Seek or Read is called, since they rely on the
// sample rate and the resampler it sets up.
class TrackReader {
public:
    ~TrackReader() {
        if (swr_ != nullptr) {
            swr_free(&swr_);
        }
        // Closed in the destructor body, while memory still exists: for a memory track the
        // library's callbacks point back into this object.
        if (file_ != nullptr) {
            sf_close(file_);
        }
    }
    bool Start(SNDFILE* file, const SF_INFO& info) {
        // Taken over before the checks, so that a refused file is still closed by the destructor.
        file_ = file;
        info_ = info;
        // The lower bound on the rate also keeps the division in LengthMs away from zero.
        if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000 || info.samplerate > 384000 ||
            info.frames <= 0) {
            return false;
        }
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, info.channels);
        av_channel_layout_default(&out, int(kMediaChannels));
        int ok = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, int(kMediaRate), &in, AV_SAMPLE_FMT_S16,
                                     info.samplerate, 0, nullptr);
        return ok >= 0 && swr_ != nullptr && swr_init(swr_) >= 0;
    }
    std::uint32_t LengthMs() const { return std::uint32_t(info_.frames * 1000 / info_.samplerate); }
    bool Seek(std::uint32_t ms) {
        // Rounds down to a whole source frame: 1500 ms at 44100 Hz is frame 66150. The exact end
        // is accepted, and the next Read then finds no source frames.
        sf_count_t frame = sf_count_t(ms) * info_.samplerate / 1000;
        if (frame > info_.frames) {
            return false;
        }
        // Reopening the resampler drops the samples it holds from the old position, which would
        // otherwise sound at the new one.
        swr_close(swr_);
        swr_init(swr_);
        return sf_seek(file_, frame, SEEK_SET) >= 0;
    }
    // Appends to out and keeps what is already there. It can append more than frameCount, because
    // each round reads some spare source frames, so callers must go by the returned count. A
    // smaller count means the source or the resampler had no more to give.
    std::size_t Read(std::vector<std::int16_t>& out, std::size_t frameCount) {
        std::size_t made = 0;
        while (made < frameCount) {
            // Enough source frames for what is still wanted, a little over for the resampler.
            std::size_t want = frameCount - made;
            // With a source at half the output rate, 1000 wanted frames give 500 + 16 = 516 to
            // read.
            sf_count_t srcFrames = sf_count_t(want) * info_.samplerate / kMediaRate + 16;
            in_.assign(std::size_t(srcFrames) * std::size_t(info_.channels), 0);
            sf_count_t got = sf_readf_short(file_, in_.data(), srcFrames);
            const std::uint8_t* src = reinterpret_cast<const std::uint8_t*>(in_.data());
            int room = swr_get_out_samples(swr_, int(got));
            if (room <= 0) {
                break;
            }
            std::size_t base = out.size();
            // Grown to the resampler's upper bound first, then cut back to what it really made.
            out.resize(base + std::size_t(room) * kMediaChannels);
            std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(out.data() + base);
            // At the end the resampler gives back what it still holds.
            int n = swr_convert(swr_, &dst, room, got > 0 ? &src : nullptr, int(got));
            n = std::max(n, 0);
            out.resize(base + std::size_t(n) * kMediaChannels);
            made += std::size_t(n);
            if (got <= 0) {
                break;
            }
        }
        return made;
    }

    std::vector<std::uint8_t> memory;
    sf_count_t memoryPos = 0;

private:
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    SwrContext* swr_ = nullptr;
    std::vector<std::int16_t> in_;
};

namespace {

sf_count_t MemLength(void* user) {
    return sf_count_t(static_cast<TrackReader*>(user)->memory.size());
}
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<TrackReader*>(user);
    sf_count_t size = sf_count_t(r->memory.size());
    // Anything but SEEK_SET and SEEK_CUR counts from the end: offset -10 in 100 bytes leads to 90.
    // A target outside 0 to size is refused and the position stays.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->memoryPos : size;
    sf_count_t to = base + offset;
    if (to < 0 || to > size) {
        return -1;
    }
    r->memoryPos = to;
    return to;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* r = static_cast<TrackReader*>(user);
    sf_count_t left = sf_count_t(r->memory.size()) - r->memoryPos;
    // A read past the end is cut short, and at the end it gives 0.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    if (n > 0) {
        std::memcpy(ptr, r->memory.data() + r->memoryPos, std::size_t(n));
        r->memoryPos += n;
    }
    return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<TrackReader*>(user)->memoryPos;
}

} // namespace

void TrackReaderDeleter::operator()(TrackReader* reader) const {
    delete reader;
}

TrackReader* TrackOpenFile(const std::string& hostPath) {
    SF_INFO info{};
    SNDFILE* file = sf_open(hostPath.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return nullptr;
    }
    auto reader = std::make_unique<TrackReader>();
    // When Start refuses, the unique_ptr deletes the reader, which closes the file too.
    if (!reader->Start(file, info)) {
        return nullptr;
    }
    return reader.release();
}

TrackReader* TrackOpenMemory(const std::uint8_t* data, std::size_t size) {
    auto reader = std::make_unique<TrackReader>();
    // Filled before the open, because opening already reads the header through the callbacks. The
    // caller's buffer is not needed afterwards.
    reader->memory.assign(data, data + size);
    // One callback table serves all memory tracks; the reader passed as user data tells them
    // apart.
    static SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, reader.get());
    if (file == nullptr) {
        return nullptr;
    }
    if (!reader->Start(file, info)) {
        return nullptr;
    }
    return reader.release();
}

std::uint32_t TrackLengthMs(const TrackReader* reader) {
    return reader != nullptr ? reader->LengthMs() : 0;
}

bool TrackSeekMs(TrackReader* reader, std::uint32_t ms) {
    return reader != nullptr && reader->Seek(ms);
}

std::size_t TrackRead(TrackReader* reader, std::vector<std::int16_t>& out, std::size_t frameCount) {
    return reader != nullptr ? reader->Read(out, frameCount) : 0;
}

} // namespace platform::detail
