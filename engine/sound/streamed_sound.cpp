/*
 * Plays long samples through a looping device buffer of two halves, refilling one half while the
 * other is heard. Creating a stream reads the AIFF layout, fixes sizes and loop style and
 * allocates buffers; beginning it only changes its state. The first service call fills both halves
 * and queues the device buffer; later ones move blocks from the file through the read buffer and
 * the pending half into the device, and must come at least once per half. Streams sit in one table
 * by handle, and begin, service, pause, resume, stop and destroy pass through one message handler.
 */
#include "engine/sound/streamed_sound.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/resource_manager.h"
#include "engine/sound/sample_buffer.h"
#include "engine/sound/sample_format.h"
#include "engine/sound/sample_layout.h"
#include "engine/sound/sample_loader.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "platform/system.h"

namespace {

// A style-1 loop section is held decoded in memory; past this size it is read from the file again
// instead (style 3), which sounds the same.
constexpr std::uint64_t kMaxLoopCacheBytes = 16u << 20;
// The largest device half a stream may ask for.
constexpr std::uint64_t kMaxHalfBytes = 16u << 20;

// Begin is accepted from new and stopped only, pause from running and resume from paused. A
// stopped stream keeps its entry and buffers until it is destroyed.
enum class State : std::uint8_t { kNew, kRunning, kPaused, kStopped };

// Halves are numbered 1 and 2; in halfPlaying, halfWritten and silenceHalf a 0 means none yet.
struct Stream {
    int channel = 0;
    std::int16_t priority = 0;
    std::uint16_t loopStyle = kStreamNoLoop;
    SoundSample header;
    StreamSizing size;

    FileId file = 0;
    // True for a file opened by path, which Release closes; a resource's file is left open and
    // only its locator is released.
    bool ownsFile = false;
    ResourceLocator locator = 0;
    std::uint64_t dataStart = 0; // file offset of the first stored block
    std::uint32_t endBlock = 0;  // where reading stops or wraps: the loop end, or all blocks
    std::uint32_t nextBlock = 0;
    bool readFailed = false;
    // When the pending half was last converted; ReadDue spaces the reads from it.
    std::uint32_t lastReadMs = 0;

    std::vector<std::uint8_t> readBuffer;
    std::vector<std::uint8_t> loopCache; // style 1 and 2: the decoded loop section
    std::uint64_t cachePos = 0;          // bytes
    std::vector<std::uint8_t> pending;   // the next half, converted ahead of the device
    std::uint32_t pendingFrames = 0;
    bool havePending = false;

    SampleBuffer device = 0;
    std::uint32_t node = 0;
    std::uint16_t halfPlaying = 0;
    std::uint16_t halfWritten = 0;
    bool finalWritten = false;      // the last data is in the device
    std::uint16_t silenceHalf = 0;  // the half of silence after it; reaching it ends the sound
    // Counts whole halves only; the position query adds the part of the current half.
    std::uint64_t framesPlayed = 0; // frames of the halves played out

    State state = State::kNew;
};

// Callers hold handles, not pointers, so one that outlives its stream is simply not found.
std::map<std::uint32_t, std::unique_ptr<Stream>> gStreams;
std::uint32_t gNextHandle = 1;
// Read once when a stream is created; changing it leaves existing streams as they are.
std::uint16_t gLoopMode = 0;

Stream* Find(std::uint32_t handle) {
    auto it = gStreams.find(handle);
    return it == gStreams.end() ? nullptr : it->second.get();
}

std::uint32_t FrameBytes(const Stream& s) {
    return s.header.frameSize;
}

// The product fits 32 bits because Create refuses halves above kMaxHalfBytes.
std::uint32_t HalfBytes(const Stream& s) {
    return s.size.halfFrames * FrameBytes(s);
}

// Reaching the end block exhausts only an unlooped stream; a looping one goes round again and runs
// dry only through a failed read.
bool Exhausted(const Stream& s) {
    return s.readFailed || (s.loopStyle == kStreamNoLoop && s.nextBlock >= s.endBlock);
}

// Reads stored blocks at the stream's next block; answers the blocks read.
std::uint32_t ReadBlocks(Stream& s, std::uint32_t blocks) {
    // The offset is computed afresh for each read, so it does not matter where other users of the
    // file left its position. With data at 54 and blocks of 34 bytes, block 10 lies at 394.
    const std::uint64_t at = s.dataStart + static_cast<std::uint64_t>(s.nextBlock) * s.header.blockSize;
    const std::uint32_t bytes = blocks * s.header.blockSize;
    // The seek takes a signed 32-bit offset, so anything beyond its range counts as nothing read.
    if (at > 0x7FFFFFFFu || FileSeek(s.file, static_cast<std::int32_t>(at), kFileSeekStart) < 0) {
        return 0;
    }
    // The division drops a partly read block, which the caller then sees as a short read.
    return FileRead(s.file, s.readBuffer.data(), bytes) / s.header.blockSize;
}

// Keeps the decoded frames of blocks [first, first + count) that fall in the loop section.
void KeepLoopPart(Stream& s, std::uint32_t first, std::uint32_t count, const std::uint8_t* decoded) {
    // With blocks 8 to 15 decoded and a loop from 10 to 40, from is 10 and to is 16: six blocks
    // are kept, starting two blocks into the decoded data. Blocks arrive in file order, so
    // appending them builds the loop section in order.
    const std::uint32_t from = std::max(first, s.header.loopStart);
    const std::uint32_t to = std::min(first + count, s.header.loopEnd);
    if (from >= to) {
        return;
    }
    const std::size_t blockOut = static_cast<std::size_t>(s.header.framesPerBlock) * FrameBytes(s);
    const std::uint8_t* p = decoded + (from - first) * blockOut;
    s.loopCache.insert(s.loopCache.end(), p, p + (to - from) * blockOut);
}

// Fills up to `frames` frames of what comes next, going round the loop; fewer only at the end.
std::uint32_t Produce(Stream& s, std::uint8_t* out, std::uint32_t frames) {
    const std::uint32_t fb = FrameBytes(s);
    std::uint32_t produced = 0;
    // Each turn copies from the loop cache, reads a chunk, or changes the loop position or style
    // and tries again.
    while (produced < frames) {
        if (s.loopStyle == kStreamLoopInMemory) {
            // An empty cache would give nothing to copy and a remainder by zero below.
            if (s.loopCache.empty()) {
                break;
            }
            // A copy stops at the end of the cache and the next turn continues from its start.
            // With 100 frames of 4 bytes wanted, a 600-byte cache and cachePos at 400, the first
            // turn takes 200 bytes (50 frames), cachePos wraps to 0, and the second takes the
            // other 50.
            const std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(frames - produced) * fb,
                                                               s.loopCache.size() - s.cachePos);
            std::copy_n(s.loopCache.data() + s.cachePos, take, out + static_cast<std::size_t>(produced) * fb);
            s.cachePos = (s.cachePos + take) % s.loopCache.size();
            produced += static_cast<std::uint32_t>(take / fb);
            continue;
        }
        if (s.readFailed) {
            break;
        }
        if (s.nextBlock >= s.endBlock) {
            if (s.loopStyle == kStreamNoLoop) {
                break;
            }
            // Style 3 goes back to the loop start in the file. Style 1 has by now collected the
            // whole loop section while playing it, so it turns into style 2 for good and reads the
            // file no more.
            if (s.loopStyle == kStreamLoopFromFile) {
                s.nextBlock = s.header.loopStart;
            } else {
                s.loopStyle = kStreamLoopInMemory;
                s.cachePos = 0;
            }
            continue;
        }
        // Only whole blocks are decoded, because there is nowhere to keep a remainder: with 100
        // frames left and 64 per block, one block is read.
        const std::uint32_t room = (frames - produced) / s.header.framesPerBlock;
        const std::uint32_t blocks = std::min({s.size.chunkBlocks, s.endBlock - s.nextBlock, room});
        if (blocks == 0) {
            break;
        }
        const std::uint32_t got = ReadBlocks(s, blocks);
        std::uint8_t* at = out + static_cast<std::size_t>(produced) * fb;
        produced += ConvertBlocks(s.header.format, at, s.readBuffer.data(), got);
        // Must run before nextBlock moves on, since the loop part is located by the number of the
        // first block just read.
        if (s.loopStyle == kStreamLoopFromMemory) {
            KeepLoopPart(s, s.nextBlock, got, at);
        }
        s.nextBlock += got;
        if (got < blocks) {
            s.readFailed = true; // a short read ends the sound where the data ends
        }
    }
    return produced;
}

// Message 6: the next half's frames, converted ahead of the device.
int ReadChunk(Stream& s) {
    // Does nothing while a converted half is waiting, so asking ahead of time never skips data.
    if (!s.havePending) {
        s.pendingFrames = Produce(s, s.pending.data(), s.size.halfFrames);
        s.havePending = true;
        s.lastReadMs = platform::TimeMs();
    }
    return 1;
}

std::uint8_t Silence(const Stream& s) {
    // Unsigned 8-bit samples rest at 128, signed 16-bit ones at 0.
    return FormatBits(s.header.format) == 8 ? 0x80 : 0x00;
}

std::uint32_t HalfOffset(const Stream& s, std::uint16_t half) {
    return half == 2 ? HalfBytes(s) : 0;
}

// Message 16: the converted frames into a half, the rest of it silence. Answers the frames written.
std::uint32_t HandOver(Stream& s, std::uint16_t half) {
    // Uses the half converted earlier when there is one, and otherwise converts now, so the caller
    // need not have read ahead.
    ReadChunk(s);
    const std::uint32_t frames = s.pendingFrames;
    s.havePending = false;
    const std::uint32_t bytes = frames * FrameBytes(s);
    if (bytes > 0) {
        WriteSampleBuffer(s.device, HalfOffset(s, half), bytes, s.pending.data());
    }
    // The device buffer goes round, so a half that is not overwritten completely would repeat old
    // sound. With 300 frames for a half of 1000, the other 700 become silence.
    if (bytes < HalfBytes(s)) {
        FillSampleBuffer(s.device, HalfOffset(s, half) + bytes, HalfBytes(s) - bytes, Silence(s));
    }
    // An empty half does not count as written, which is how Feed recognises a stream that had no
    // data at all.
    if (frames > 0) {
        s.halfWritten = half;
    }
    return frames;
}

void WriteSilenceAfterEnd(Stream& s, std::uint16_t half) {
    FillSampleBuffer(s.device, HalfOffset(s, half), HalfBytes(s), Silence(s));
    // When playback enters this half all data has been heard, and Feed stops the stream there.
    s.silenceHalf = half;
}

// Fills a free half: the next data, or silence once the data has all gone in.
void FillHalf(Stream& s, std::uint16_t half) {
    // Once the closing silence is in place the device must stay as it is until playback reaches
    // it.
    if (s.silenceHalf != 0) {
        return;
    }
    // No frames means the data ended exactly with the previous half, so this one becomes the
    // closing silence.
    if (!s.finalWritten && HandOver(s, half) == 0) {
        s.finalWritten = true;
    }
    if (s.finalWritten) {
        WriteSilenceAfterEnd(s, half);
        return;
    }
    // Noting the end now sends the next free half straight to silence. With data for 2.5 halves,
    // half 1 and half 2 are filled, half 1 then gets the last part and padding, half 2 gets
    // silence, and the sound stops on entering half 2.
    if (Exhausted(s)) {
        s.finalWritten = true;
    }
}

bool ReadDue(const Stream& s) {
    // The loop comes from memory, so there is no file access to space out.
    if (s.loopStyle == kStreamLoopInMemory) {
        return true;
    }
    // At the end block a looping stream is about to wrap, so a full chunk is assumed.
    const std::uint64_t restBlocks = s.nextBlock < s.endBlock ? s.endBlock - s.nextBlock : s.size.chunkBlocks;
    const std::uint64_t bytes = std::min<std::uint64_t>(restBlocks, s.size.chunkBlocks) * s.header.blockSize;
    const std::uint64_t readMs = bytes * 1000 / kStreamReadRate;
    // Half the time the chunk lasts: one of 1000 ms is read no sooner than 500 ms after the last,
    // or later if reading it at kStreamReadRate takes longer than that.
    const std::uint64_t playMs =
        FramesToMs(bytes / s.header.blockSize * s.header.framesPerBlock, s.header.playbackRate) / 2;
    return platform::TimeMs() - s.lastReadMs > std::max(readMs, playMs);
}

void StopStream(Stream& s) {
    // The node is forgotten before the mixer is called, so a second stop finds none and only sets
    // the state again.
    if (s.node != 0) {
        const std::uint32_t node = s.node;
        s.node = 0;
        MixerStopNode(node);
    }
    s.state = State::kStopped;
}

// The looping device buffer goes on the channel behind whatever the channel layer left there, with none
// of the channel layer's per-sound parameters.
bool QueueDevice(Stream& s) {
    // The current parameters are shared with other players of sounds, so they are saved and put
    // back whether or not queueing succeeds.
    const SoundParams saved = CurrentSoundParams();
    SoundParams params;
    params.append = 1;
    params.loop = 1;
    params.priority = s.priority;
    CurrentSoundParams() = params;
    // The length covers both halves; looping over it is what lets one half be refilled while the
    // other plays.
    s.node = MixerPlayData(s.channel, FormatBits(s.header.format), FormatChannels(s.header.format),
                           s.header.playbackRate, 2 * s.size.halfFrames, s.device);
    CurrentSoundParams() = saved;
    return s.node != 0;
}

// Message 7 (FeedDevice): keeps the half that is not playing filled. -1 when the sound has ended.
int Feed(Stream& s) {
    if (s.state != State::kRunning) {
        return 0;
    }
    // First service after the begin: both halves are filled before the buffer is queued, so
    // playback never starts on an unwritten half.
    if (s.node == 0) {
        FillHalf(s, 1);
        // Not even the first half received data, so the stream ends without touching the channel.
        if (s.halfWritten == 0) {
            StopStream(s);
            return -1;
        }
        FillHalf(s, 2);
        s.halfPlaying = 1;
        if (!QueueDevice(s)) {
            StopStream(s);
            return -1;
        }
        return 0;
    }
    // The node ended without this stream's doing. It is cleared first so that StopStream does not
    // ask the mixer to stop it again.
    if (MixerIsNodeActive(s.node) == 0) {
        s.node = 0;
        StopStream(s);
        return -1;
    }
    // With 1000 frames per half, positions 0 to 999 are half 1 and those from 1000 on are half 2.
    const std::uint16_t playing = GetNodePosition(s.node) < s.size.halfFrames ? 1 : 2;
    // One half is added for each change seen, so the count holds as long as service runs at least
    // once per half.
    if (playing != s.halfPlaying) {
        s.framesPlayed += s.size.halfFrames;
        s.halfPlaying = playing;
        if (playing == s.silenceHalf) {
            StopStream(s);
            return -1;
        }
    }
    // Playback has entered the newest data, so the other half is free. Until then the older half
    // is still sounding, and the time goes to converting the next one, which makes the later
    // hand-over a mere copy.
    if (playing == s.halfWritten) {
        FillHalf(s, static_cast<std::uint16_t>(3 - playing)); // the other half has played out
    } else if (!s.havePending && !s.finalWritten && ReadDue(s)) {
        ReadChunk(s);
    }
    return 0;
}

void Release(Stream& s) {
    // Playback stops before the buffer it uses is freed. Each step checks what is there, so this
    // also clears up a stream whose creation failed midway.
    StopStream(s);
    FreeSampleBuffer(&s.device);
    if (s.locator != 0) {
        ReleaseResourceLocator(s.locator);
        s.locator = 0;
    }
    if (s.ownsFile && s.file != 0) {
        FileClose(s.file);
    }
    s.file = 0;
}

// Message 2: the buffers and the device buffer.
bool Allocate(Stream& s) {
    s.readBuffer.assign(static_cast<std::size_t>(s.size.chunkBlocks) * s.header.blockSize, 0);
    s.pending.assign(HalfBytes(s), 0);
    s.device = CreateSampleBuffer(2 * s.size.halfFrames, FormatChannels(s.header.format), FormatBits(s.header.format),
                                  s.header.playbackRate, 1);
    // A buffer of another device kind also counts as failure; it is already stored in the stream,
    // so Release frees it.
    return s.device != 0 && GetSampleBufferKind(s.device) == kSoundDeviceDirectSound;
}

// Takes over the file and the locator at once: on failure Release gives them back, so callers have
// nothing left to clean up.
std::uint32_t Create(int channel, std::uint32_t ms, FileId file, std::uint32_t size, bool ownsFile,
                     ResourceLocator locator) {
    auto s = std::make_unique<Stream>();
    s->file = file;
    s->ownsFile = ownsFile;
    s->locator = locator;
    // The sample starts at the current file position, which is noted before the layout is read;
    // the layout's data offset is added to it below.
    const std::int32_t at = FileTell(file);
    SampleSource source = SampleSource::File(file, size);
    StoredSampleLayout layout;
    bool good =
        channel >= 0 && channel < kMixerChannels && IsSoundMixerReady() && at >= 0 && ReadAiffLayout(source, layout);
    if (good) {
        s->channel = channel;
        // Priority and looping are taken from the current sound settings at creation, not when the
        // stream begins.
        s->priority = GetSoundPriority();
        s->header = SampleHeaderFromLayout(layout);
        s->dataStart = static_cast<std::uint64_t>(at) + layout.dataOffset;
        s->loopStyle = StreamLoopStyle(GetSoundLoop() != 0, gLoopMode);
        // A loop of no length, or ending before it starts, plays unlooped.
        if (s->header.loopEnd <= s->header.loopStart) {
            s->loopStyle = kStreamNoLoop;
        }
        // When the loop ends before it starts this difference wraps, but the style is then already
        // unlooped and the value goes unused.
        const std::uint64_t loopBytes = static_cast<std::uint64_t>(s->header.loopEnd - s->header.loopStart) *
                                        s->header.framesPerBlock * s->header.frameSize;
        if (s->loopStyle == kStreamLoopFromMemory && loopBytes > kMaxLoopCacheBytes) {
            s->loopStyle = kStreamLoopFromFile;
        }
        // A looping stream turns back at the loop end, so blocks stored after it are never played.
        s->endBlock = s->loopStyle == kStreamNoLoop ? s->header.storedBlocks : s->header.loopEnd;
        s->size = ComputeStreamSizing(s->header, ms, s->loopStyle);
        // Zero halfFrames is how the sizing reports blocks of no size or values too large for 32
        // bits.
        good = s->size.halfFrames > 0 &&
               static_cast<std::uint64_t>(s->size.halfFrames) * s->header.frameSize <= kMaxHalfBytes;
    }
    if (good) {
        // The loop sizing may enlarge chunks past a half; reads never take more than a half.
        s->size.chunkBlocks = std::min(s->size.chunkBlocks, s->size.halfFrames / s->header.framesPerBlock);
        good = Allocate(*s);
    }
    if (!good) {
        Release(*s);
        return 0;
    }
    // Skips 0, which stands for no stream, and handles still in use once the counter has wrapped.
    while (gNextHandle == 0 || gStreams.count(gNextHandle) != 0) {
        ++gNextHandle;
    }
    const std::uint32_t handle = gNextHandle++;
    gStreams.emplace(handle, std::move(s));
    return handle;
}

} // namespace

// Answers all zeros when the header has no block size or a result would not fit 32 bits; the
// arithmetic is done in 64 bits so that this can be tested before narrowing.
StreamSizing ComputeStreamSizing(const SoundSample& header, std::uint32_t ms, std::uint16_t loopStyle) {
    StreamSizing z;
    const std::uint64_t fpb = header.framesPerBlock;
    if (fpb == 0 || header.blockSize == 0) {
        return z;
    }
    const std::uint64_t frames = static_cast<std::uint64_t>(ms) * header.playbackRate / 1000;
    // Rounds to the nearest whole block, at least one. 500 ms at 22050 Hz is 11025 frames: 11025
    // blocks of PCM, or 172 blocks of 64 frames, which makes a half of 11008 frames.
    std::uint64_t c = std::max<std::uint64_t>(1, (fpb / 2 + frames) / fpb);
    std::uint64_t r = 2 * c;
    if (loopStyle == kStreamLoopFromMemory && header.loopEnd > header.loopStart) {
        const std::uint64_t loop = header.loopEnd - header.loopStart;
        // The buffer becomes a whole number of loops and the chunk grows until q chunks cover it.
        // With c at 100 and a loop of 250 blocks, r is 250, q is 2 and m is 50, so c becomes 125.
        r = (c + loop - 1) / loop * loop;
        const std::uint64_t q = std::max<std::uint64_t>(1, r / c);
        const std::uint64_t m = r % c;
        c += m / q + (m % q != 0 ? 1 : 0);
    }
    std::uint64_t decoded = 0;
    if (IsImaFormat(header.format)) {
        // IMA4 needs room for the decoded frames of all r blocks, while the stored data is read
        // one chunk at a time, so r shrinks to c.
        decoded = header.frameSize * r * fpb;
        r = c;
    }
    const std::uint64_t limit = 0xFFFFFFFFu;
    if (c * header.blockSize > limit || r * header.blockSize > limit || decoded > limit ||
        header.frameSize * c * fpb > limit) {
        return z;
    }
    z.chunkBlocks = static_cast<std::uint32_t>(c);
    z.bufferBlocks = static_cast<std::uint32_t>(r);
    z.chunkBytes = static_cast<std::uint32_t>(c * header.blockSize);
    z.readBufferBytes = static_cast<std::uint32_t>(r * header.blockSize);
    z.deviceChunkBytes = static_cast<std::uint32_t>(header.frameSize * c * fpb);
    z.decodedBytes = IsImaFormat(header.format) ? static_cast<std::uint32_t>(decoded) : z.readBufferBytes;
    z.halfFrames = static_cast<std::uint32_t>(c * fpb);
    return z;
}

std::uint16_t StreamLoopStyle(bool loop, std::uint16_t loopMode) {
    if (!loop) {
        return kStreamNoLoop;
    }
    // A mode above 1 turns looping off even for a sound that asks for it.
    return loopMode == 0 ? kStreamLoopFromMemory : (loopMode == 1 ? kStreamLoopFromFile : kStreamNoLoop);
}

std::uint32_t CreateStreamedSound(int channel, std::uint32_t ms, std::uint32_t sampleId) {
    FileId file = 0;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    const ResourceLocator locator =
        LocateResource(kAiffResourceType, static_cast<std::uint16_t>(sampleId), file, position, size);
    if (locator == 0) {
        return 0;
    }
    // Create expects the file to stand at the sample. Until it is called the locator is still held
    // here, so a failed seek releases it.
    if (FileSeek(file, static_cast<std::int32_t>(position), kFileSeekStart) < 0) {
        ReleaseResourceLocator(locator);
        return 0;
    }
    return Create(channel, ms, file, size, false, locator);
}

std::uint32_t CreateStreamedSoundFromFile(int channel, std::uint32_t ms, const char* path) {
    const FileId file = path != nullptr ? FileOpen(path, kFileRead) : 0;
    if (file == 0) {
        return 0;
    }
    // The stream owns this file, so it is closed with the stream, or at once if creation fails.
    return Create(channel, ms, file, FileSize(file), true, 0);
}

std::uint16_t SetStreamLoopMode(std::uint16_t mode) {
    const std::uint16_t previous = gLoopMode;
    gLoopMode = mode;
    return previous;
}

std::uint16_t GetStreamLoopMode() {
    return gLoopMode;
}

// The priority is used when the device buffer is queued, at the first service, so it has to be set
// before then. An unknown handle answers -32768.
std::int16_t SetStreamedSoundPriority(std::uint32_t stream, std::int16_t priority) {
    Stream* s = Find(stream);
    if (s == nullptr) {
        return static_cast<std::int16_t>(0x8000);
    }
    const std::int16_t previous = s->priority;
    s->priority = priority;
    return previous;
}

int StreamedSoundHandler(std::uint32_t stream, int message) {
    Stream* s = Find(stream);
    if (s == nullptr) {
        return 0;
    }
    switch (message) {
    case kStreamBegin:
        if (s->state == State::kRunning || s->state == State::kPaused) {
            return 0;
        }
        // Nothing sounds yet; the next service message fills and queues the device buffer.
        s->state = State::kRunning;
        return 1;
    case kStreamPause:
        if (s->state != State::kRunning) {
            return 0;
        }
        // The whole channel is paused, not just this stream's node, and Feed does no work until
        // the state is running again.
        MixerPauseChannel(s->channel);
        s->state = State::kPaused;
        return 1;
    case kStreamResume:
        if (s->state != State::kPaused) {
            return 0;
        }
        MixerResumeChannel(s->channel);
        s->state = State::kRunning;
        return 1;
    case kStreamReadChunk:
        return ReadChunk(*s);
    case kStreamService:
        // Answers 0 only in the call that finds the sound ended; for a new, paused or already
        // stopped stream Feed does nothing and this answers 1.
        return Feed(*s) < 0 ? 0 : 1;
    case kStreamStop:
        StopStream(*s);
        return 1;
    case kStreamDestroy:
        // The erase destroys the stream, so everything it holds is given back first and s must not
        // be used afterwards.
        Release(*s);
        gStreams.erase(stream);
        return 1;
    case kStreamHandOver:
        // Picks the half not written last, or half 1 when none has been written.
        return HandOver(*s, s->halfWritten == 1 ? 2 : 1) > 0 ? 1 : 0;
    default:
        return 1;
    }
}

int BeginStreamedSound(std::uint32_t stream) {
    return StreamedSoundHandler(stream, kStreamBegin);
}

int ServiceStreamedSound(std::uint32_t stream) {
    return StreamedSoundHandler(stream, kStreamService);
}

void ServiceAllStreamedSounds() {
    // The handles are copied and each is looked up again, so a stream created or destroyed while
    // another is serviced cannot upset the loop.
    std::vector<std::uint32_t> handles;
    for (const auto& entry : gStreams) {
        handles.push_back(entry.first);
    }
    for (std::uint32_t h : handles) {
        ServiceStreamedSound(h);
    }
}

int StopStreamedSound(std::uint32_t stream) {
    return StreamedSoundHandler(stream, kStreamStop);
}

int PauseStreamedSound(std::uint32_t stream) {
    return StreamedSoundHandler(stream, kStreamPause);
}

int ResumeStreamedSound(std::uint32_t stream) {
    return StreamedSoundHandler(stream, kStreamResume);
}

void DestroyStreamedSound(std::uint32_t* stream) {
    if (stream == nullptr) {
        return;
    }
    // An unknown handle is ignored by the handler, and the caller's variable is cleared in either
    // case.
    StreamedSoundHandler(*stream, kStreamDestroy);
    *stream = 0;
}

int IsStreamedSoundPlaying(std::uint32_t stream) {
    const Stream* s = Find(stream);
    // The state changes at the begin, so a stream still waiting behind another sound on its
    // channel counts as playing.
    return s != nullptr && s->state == State::kRunning ? 1 : 0;
}

int IsStreamedSoundPending(std::uint32_t stream) {
    const Stream* s = Find(stream);
    return s != nullptr && s->state == State::kNew ? 1 : 0;
}

int IsStreamedSoundPaused(std::uint32_t stream) {
    const Stream* s = Find(stream);
    return s != nullptr && s->state == State::kPaused ? 1 : 0;
}

std::uint32_t GetStreamedSoundPositionMs(std::uint32_t stream) {
    const Stream* s = Find(stream);
    if (s == nullptr || s->header.playbackRate == 0) {
        return 0;
    }
    std::uint64_t frames = s->framesPlayed;
    // With halves of 1000 frames, 3000 played out, half 2 playing and a position of 1400, the
    // result is 3000 + 400. If the device has already wrapped to 50 and no service has noticed,
    // the min makes the addition 0 rather than negative.
    if (s->node != 0 && s->halfPlaying != 0) {
        const std::uint32_t pos = GetNodePosition(s->node);
        frames += pos - (s->halfPlaying == 2 ? std::min(pos, s->size.halfFrames) : 0);
    }
    // Padding and closing silence also pass through the device, so an unlooped sound is capped at
    // its own length.
    if (s->loopStyle == kStreamNoLoop) {
        frames = std::min<std::uint64_t>(frames, s->header.frames);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(FramesToMs(frames, s->header.playbackRate), 0xFFFFFFFFu));
}

std::uint16_t GetStreamedSoundLoopStyle(std::uint32_t stream) {
    const Stream* s = Find(stream);
    // Can change during play from style 1 to style 2, once the loop section is in memory.
    return s != nullptr ? s->loopStyle : 0;
}

StreamSizing GetStreamedSoundSizing(std::uint32_t stream) {
    const Stream* s = Find(stream);
    return s != nullptr ? s->size : StreamSizing{};
}

std::uint32_t StreamedSoundCount() {
    return static_cast<std::uint32_t>(gStreams.size());
}

void InstallStreamSources() {
    // Starting from the current table keeps the entries of other modules, such as the sample
    // loaders.
    SoundSources sources = GetSoundSources();
    sources.createStreamedSound = CreateStreamedSound;
    sources.createStreamedSoundFromFile = CreateStreamedSoundFromFile;
    sources.serviceAllStreams = ServiceAllStreamedSounds;
    sources.beginStreaming = BeginStreamedSound;
    sources.serviceStream = ServiceStreamedSound;
    sources.stopStreaming = StopStreamedSound;
    sources.pauseStreaming = PauseStreamedSound;
    sources.resumeStreaming = ResumeStreamedSound;
    sources.destroyStream = DestroyStreamedSound;
    sources.isStreamedSoundPlaying = IsStreamedSoundPlaying;
    sources.isStreamedSoundPending = IsStreamedSoundPending;
    sources.isStreamedSoundPaused = IsStreamedSoundPaused;
    sources.getStreamedSoundPositionMs = GetStreamedSoundPositionMs;
    sources.setStreamLoopMode = SetStreamLoopMode;
    SetSoundSources(sources);
}
