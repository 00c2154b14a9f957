/*
 * Plays loaded samples and streams on the mixer's channels and keeps a record for each channel of
 * what was started there. A play picks a channel, stops what is on it unless the sound is
 * appended, sets the volume, starts the sound and then stores the record. Loaded sounds end
 * through the mixer's callback OnNodeEnded and streams through RunSoundChannelService; both clear
 * the record with EndChannel before telling the user's callback. Options travel in the shared
 * sound parameters, changed for the length of a call by ScopedSet. The service has to run
 * regularly, or ended streams go unnoticed and fades stand still.
 */
#include "engine/sound/sound_channels.h"

#include <array>

#include "engine/sound/channel_mask.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "platform/audio.h"
#include "platform/system.h"

namespace {

// Two masks decide where a play may go: enabled is set by the caller, available follows the
// reservation counts. Callback and data are copied into each sound as it starts, so changing them
// affects later sounds only.
struct Layer {
    std::array<SoundChannel, kMixerChannels> records{};
    std::uint32_t enabled = 0xFFFF;
    std::uint32_t available = 0xFFFF;
    // Counts, not flags: a channel's available bit is clear while its count is above 0.
    std::array<std::uint16_t, kMixerChannels> reserved{};
    std::uint16_t streaming = 0;
    ChannelDoneCallback callback = nullptr;
    std::uintptr_t data = 0;
    std::uint32_t lastService = 0;
    // The first pass runs whatever the clock says: against a start value of 0, a clock in the upper
    // half of its range would look 24 days early and hold the service back until it wrapped.
    bool serviced = false;
    std::uint16_t serviceGuard = 0;
};
Layer gLayer;

// Gives GetSoundChannel something to refer to when the channel number is out of range.
const SoundChannel kEmptyChannel{};

bool Valid(int channel) {
    return channel >= 0 && channel < kMixerChannels;
}

// Sets a value for the length of one call and puts the old one back after it.
template <typename T> class ScopedSet {
public:
    // The destructor restores the value on early returns too, and nested sets unwind in reverse
    // order. The field must outlive the object, which holds a reference to it.
    ScopedSet(T& field, T value) : field_(field), saved_(field) { field_ = value; }
    ~ScopedSet() { field_ = saved_; }
    ScopedSet(const ScopedSet&) = delete;
    ScopedSet& operator=(const ScopedSet&) = delete;

private:
    T& field_;
    T saved_;
};

// The mixer's end callback of loaded sounds.
void OnNodeEnded(std::uint32_t nodeId, SoundNodeState) {
    // Words A and B are the callback and data that were in the shared parameters when the sound
    // was started. All of it is read from the node before anything is ended or called.
    auto callback = reinterpret_cast<ChannelDoneCallback>(GetNodeUserWordA(nodeId));
    std::uintptr_t data = GetNodeUserWordB(nodeId);
    MemHandle sample = GetNodeSampleHandle(nodeId);
    std::uint32_t sampleId = GetNodeSampleId(nodeId);
    int channel = GetNodeChannel(nodeId);
    if (Valid(channel)) {
        // Cleared before the callback runs, so that a sound the callback starts on this channel
        // keeps its new record.
        EndChannel(channel);
    }
    if (callback != nullptr) {
        callback(channel, sampleId, sample, data);
    }
}

// The default end of a fade-out. The volume from before the fade is put back for the next sound,
// and only after the stop, so the old sound does not become audible again.
void StopFadedChannel(int channel, int from, int) {
    StopChannel(channel);
    SetChannelFadeVolume(channel, from);
}

// A play needs both bits: enabled 0x000F with available 0xFFFD leaves 0x000D.
std::uint32_t PlayableMask() {
    return gLayer.enabled & gLayer.available;
}

// The common path of every play: handle (loaded) or, with streaming on, the stream of the current
// sample id or of path.
int PlayOnChannel(MemHandle sample, const char* path, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::int16_t> prio(CurrentSoundParams().priority, priority);
    int channel = PickSoundChannel(PlayableMask(), priority);
    if (channel < 0) {
        // The mixer never receives this sample, so one that was to be freed after playing is freed
        // here.
        if (GetSoundFreeWhenDone() != 0) {
            FreeSample(&sample);
        }
        return -1;
    }
    // An appended sound queues behind the one playing; any other takes the channel over.
    if (GetSoundAppend() == 0) {
        // Stopping comes first so that the old sound's record is dealt with before the new one is
        // stored at the end.
        StopChannel(channel);
    }
    SetChannelFadeVolumeAndPan(channel, volume, pan);
    SoundChannel record;
    record.loop = GetSoundLoop();
    record.streamed = gLayer.streaming != 0 ? 1 : 0;
    record.priority = priority;
    record.sampleId = GetSoundSampleId();
    record.callback = gLayer.callback;
    record.data = gLayer.data;
    if (record.streamed != 0) {
        // Both flags are off while the stream starts, even though PlaySample has set freeWhenDone
        // to 1 and an appended play has set append.
        ScopedSet<std::uint16_t> noFree(CurrentSoundParams().freeWhenDone, 0);
        ScopedSet<std::uint16_t> noAppend(CurrentSoundParams().append, 0);
        record.stream = path != nullptr ? SourceCreateStreamFromFile(channel, kStreamBufferMs, path)
                                        : SourceCreateStream(channel, kStreamBufferMs, record.sampleId);
        if (record.stream == 0) {
            return -1;
        }
        if (SourceBeginStreaming(record.stream) == 0) {
            // No record owns the stream yet, so it has to be destroyed here.
            SourceDestroyStream(&record.stream);
            return -1;
        }
        SourceServiceStream(record.stream);
    } else {
        if (path != nullptr) {
            sample = SourceLoadSampleFile(path);
        }
        // The node takes its callback and words from the shared parameters, so they are set just
        // around the start. Sounds started on a mask do not get them from here.
        ScopedSet<NodeEndCallback> end(CurrentSoundParams().endCallback, OnNodeEnded);
        ScopedSet<std::uintptr_t> wordA(CurrentSoundParams().userWordA,
                                        reinterpret_cast<std::uintptr_t>(gLayer.callback));
        ScopedSet<std::uintptr_t> wordB(CurrentSoundParams().userWordB, gLayer.data);
        record.nodeId = MixerPlaySample(channel, sample);
        // A sound whose start failed has ended (and called back) already.
        if (record.nodeId == 0 || MixerIsNodeActive(record.nodeId) == 0) {
            return -1;
        }
        record.sample = sample;
    }
    record.inUse = 1;
    // Stored only after a successful start, so a failed play does not leave a record marked in
    // use.
    gLayer.records[channel] = record;
    return channel;
}

// The wait of the ...AndWait plays: while the sound is active, at most its length plus a second (a
// stream: until it has not moved for a second).
void WaitForChannel(int channel) {
    const SoundChannel& r = gLayer.records[channel];
    // Copied out because the record is cleared as soon as the sound ends, perhaps within the first
    // service below.
    bool streamed = r.streamed != 0;
    std::uint32_t stream = r.stream;
    std::uint32_t node = r.nodeId;
    // In 64 bits, so adding the second cannot wrap. A loaded sound of 2500 ms is waited for at
    // most 3500 ms; a stream gets 1000 ms, counted anew each time its position moves.
    std::uint64_t limit = std::uint64_t(streamed ? 0 : GetNodeLengthMs(node)) + 1000;
    std::uint32_t begin = platform::TimeMs();
    std::uint32_t lastPosition = 0;
    // The stream is compared as well, since a callback may have started another one on this
    // channel; that one is not waited for.
    while (streamed ? (IsChannelStreamed(channel) != 0 && gLayer.records[channel].stream == stream)
                    : MixerIsNodeActive(node) != 0) {
        // Called directly, past the time gate of ServiceSoundChannels, so that a stream is kept
        // going during the wait.
        RunSoundChannelService();
        if (streamed) {
            std::uint32_t position = SourceStreamPositionMs(stream);
            if (position != lastPosition) {
                lastPosition = position;
                begin = platform::TimeMs();
            }
        }
        if (platform::TimeMs() - begin > limit) {
            // Giving up ends only the wait; the sound is not stopped.
            return;
        }
        platform::SleepMs(1);
    }
}

int WhenLooped(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::uint16_t> loop(CurrentSoundParams().loop, 1);
    return PlaySample(sampleId, priority, volume, pan);
}

} // namespace

void ResetSoundChannels() {
    // Overwrites the records without stopping sounds or destroying streams, so these have to be
    // ended beforehand.
    gLayer = Layer{};
    ResetChannelFades();
}

const SoundChannel& GetSoundChannel(int channel) {
    // The reference is to the live record, which changes when the sound ends or another starts;
    // copy what is needed later.
    return Valid(channel) ? gLayer.records[channel] : kEmptyChannel;
}

// ---- Service ----

int ServiceSoundChannels() {
    std::uint32_t now = platform::TimeMs();
    // The signed difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x00000010 is 32
    // ms. A call that comes too early does nothing and answers 0.
    if (gLayer.serviced && std::int32_t(now - gLayer.lastService) < std::int32_t(kServiceGateMs)) {
        return 0;
    }
    gLayer.serviced = true;
    gLayer.lastService = now;
    platform::AudioService();
    return RunSoundChannelService();
}

int RunSoundChannelService() {
    // Callbacks run inside the pass and may stop or play sounds, which leads back here. The inner
    // call returns 0, and a stream stopped that way has its record cleared later in this pass or
    // in a following one.
    if (gLayer.serviceGuard != 0) {
        return 0;
    }
    gLayer.serviceGuard = 1;
    // Streams first, so one that ran dry in this pass is seen as ended in the same pass.
    SourceServiceAllStreams();
    for (int c = kMixerChannels - 1; c >= 0; --c) {
        const SoundChannel& r = gLayer.records[c];
        // A paused or pending stream is not playing either but has not ended, so it keeps its
        // record. Streams on disabled channels are not ended here.
        if ((gLayer.enabled & ChannelBit(c)) == 0 || r.inUse == 0 || r.streamed == 0 ||
            SourceIsStreamPlaying(r.stream) != 0 || SourceIsStreamPaused(r.stream) != 0 ||
            SourceIsStreamPending(r.stream) != 0) {
            continue;
        }
        // EndChannel clears the record, so what the callback is told is taken first.
        ChannelDoneCallback callback = r.callback;
        std::uint32_t sampleId = r.sampleId;
        std::uintptr_t data = r.data;
        EndChannel(c);
        if (callback != nullptr) {
            // The sample argument is 0 because a stream has no loaded handle.
            callback(c, sampleId, 0, data);
        }
    }
    // The guard is still set, so if a fade that finishes here stops a stream, the record is
    // cleared in the next pass.
    StepChannelFades(gLayer.enabled);
    for (int c = GetSoundChannelCount() - 1; c >= 0; --c) {
        if ((gLayer.enabled & ChannelBit(c)) != 0) {
            MixerServiceChannel(c);
        }
    }
    gLayer.serviceGuard = 0;
    return 1;
}

// ---- Playing ----

int PlaySampleHandle(MemHandle sample, std::int16_t priority, int volume, int pan) {
    // With the streaming flag on, sample is not played; PlayOnChannel opens the stream of the
    // current sample id instead.
    return PlayOnChannel(sample, nullptr, priority, volume, pan);
}

int PlaySample(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    // Sets the flag to its own value only to have it saved, so that clearing it below lasts just
    // for this call.
    ScopedSet<std::uint16_t> streaming(gLayer.streaming, gLayer.streaming);
    // A sample already in memory is played loaded even when streaming was asked for.
    if (SourceIsSampleInMemory(sampleId) != 0) {
        gLayer.streaming = 0;
    }
    ScopedSet<std::uint32_t> id(CurrentSoundParams().sampleId, sampleId);
    // A sample loaded here has no other owner, so it is freed when it ends or when no channel can
    // be found.
    ScopedSet<std::uint16_t> owned(CurrentSoundParams().freeWhenDone, 1);
    if (gLayer.streaming != 0) {
        return PlaySampleHandle(0, priority, volume, pan);
    }
    MemHandle sample = SourceLoadSample(sampleId);
    return sample != 0 ? PlaySampleHandle(sample, priority, volume, pan) : -1;
}

int PlaySampleFile(const char* path, std::int16_t priority, int volume, int pan) {
    if (path == nullptr) {
        return -1;
    }
    ScopedSet<std::uint16_t> owned(CurrentSoundParams().freeWhenDone, 1);
    // No sample id is set here, so the record takes whatever id the shared parameters hold.
    return PlayOnChannel(0, path, priority, volume, pan);
}

int PlaySampleLooped(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    return WhenLooped(sampleId, priority, volume, pan);
}

int PlaySampleAppended(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::uint16_t> append(CurrentSoundParams().append, 1);
    return PlaySample(sampleId, priority, volume, pan);
}

int PlaySampleStreamed(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::uint16_t> streaming(gLayer.streaming, 1);
    return PlaySample(sampleId, priority, volume, pan);
}

int PlaySampleStreamedLooped(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::uint16_t> streaming(gLayer.streaming, 1);
    return WhenLooped(sampleId, priority, volume, pan);
}

int PlaySampleStreamedLoopMode(std::uint32_t sampleId, std::uint16_t loopMode, std::int16_t priority, int volume,
                               int pan) {
    // The loop mode is kept by the stream source and not in the shared parameters, so it is saved
    // and put back by hand, after a failed play too.
    std::uint16_t savedMode = SourceSetStreamLoopMode(loopMode);
    int channel = PlaySampleStreamedLooped(sampleId, priority, volume, pan);
    SourceSetStreamLoopMode(savedMode);
    return channel;
}

int PlaySampleHandleLooped(MemHandle sample, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::uint16_t> loop(CurrentSoundParams().loop, 1);
    return PlaySampleHandle(sample, priority, volume, pan);
}

int PlaySampleHandleAppended(MemHandle sample, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::uint16_t> append(CurrentSoundParams().append, 1);
    return PlaySampleHandle(sample, priority, volume, pan);
}

int PlaySampleHandleAndWait(MemHandle sample, std::int16_t priority, int volume, int pan) {
    int channel = PlaySampleHandle(sample, priority, volume, pan);
    // The answer is 1 when nothing was started and 0 after the wait, unlike the plays that answer
    // a channel or -1.
    if (channel < 0) {
        return 1;
    }
    WaitForChannel(channel);
    return 0;
}

int PlaySampleAndWait(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    int channel = PlaySample(sampleId, priority, volume, pan);
    if (channel < 0) {
        return 1;
    }
    WaitForChannel(channel);
    return 0;
}

// ---- Control ----

int StopChannel(int channel) {
    // Answers 0 for a channel without a record, so a sound started by PlaySampleOnMask is not
    // stopped from here.
    if (!Valid(channel) || gLayer.records[channel].inUse == 0) {
        return 0;
    }
    if (gLayer.records[channel].streamed != 0) {
        SourceStopStreaming(gLayer.records[channel].stream);
        // Stopping a stream does not clear its record or call back; this pass finds it ended and
        // does both. Within a running pass the call returns at once and the clearing follows
        // later.
        RunSoundChannelService();
    } else {
        MixerStopNode(gLayer.records[channel].nodeId);
    }
    return 1;
}

int StopChannelSound(int channel) {
    if (!Valid(channel) || gLayer.records[channel].inUse == 0) {
        return 0;
    }
    if (gLayer.records[channel].streamed != 0) {
        return StopChannel(channel);
    }
    // Acts on the head of the channel's queue only, whereas StopChannel stops the node held in the
    // record. For streams the two are the same.
    MixerStopChannelHead(channel);
    return 1;
}

int PauseChannel(int channel) {
    if (!Valid(channel)) {
        return 0;
    }
    const SoundChannel& r = gLayer.records[channel];
    if (r.inUse != 0 && r.streamed != 0) {
        return SourcePauseStreaming(r.stream) != 0 ? 1 : 0;
    }
    // Also reached without a record, so that sounds started on a mask can be paused; ResumeChannel
    // mirrors this.
    return MixerPauseChannel(channel);
}

int ResumeChannel(int channel) {
    if (!Valid(channel)) {
        return 0;
    }
    const SoundChannel& r = gLayer.records[channel];
    if (r.inUse != 0 && r.streamed != 0) {
        return SourceResumeStreaming(r.stream) != 0 ? 1 : 0;
    }
    return MixerResumeChannel(channel);
}

int IsChannelPaused(int channel) {
    return MixerIsChannelPaused(channel);
}

int IsChannelPlaying(int channel) {
    // Unlike pausing, this needs a record: a sound started by PlaySampleOnMask does not count as
    // playing.
    if (!Valid(channel) || gLayer.records[channel].inUse == 0) {
        return 0;
    }
    const SoundChannel& r = gLayer.records[channel];
    return r.streamed != 0 ? (SourceIsStreamPlaying(r.stream) != 0 ? 1 : 0) : MixerIsChannelBusy(channel);
}

int IsChannelLooping(int channel) {
    return Valid(channel) && gLayer.records[channel].inUse != 0 && gLayer.records[channel].loop != 0 ? 1 : 0;
}

int IsChannelStreamed(int channel) {
    return Valid(channel) && gLayer.records[channel].inUse != 0 && gLayer.records[channel].streamed != 0 ? 1 : 0;
}

int FadeOutAndStopChannel(int channel, FadeDoneCallback callback) {
    if (!Valid(channel) || gLayer.records[channel].inUse == 0) {
        return 1;
    }
    // A callback passed in takes the place of StopFadedChannel, so it then has to stop the channel
    // and restore the volume itself. The answer is 0 when the fade began.
    int refused = FadeOutChannel(channel, callback != nullptr ? callback : StopFadedChannel);
    // A refusal because another fade is under way leaves the sound alone.
    if (refused != 0 && IsChannelFading(channel) == 0 && GetChannelFadeVolume(channel) == 0) {
        // Already silent: a sound left to play on unheard would hold the channel for nothing.
        StopChannel(channel);
    }
    return refused;
}

int FadeOutAndStopChannelWait(int channel, FadeDoneCallback callback, FadePump pump) {
    // Without a fade under way there is nothing to wait for, so a refusal returns at once.
    if (FadeOutAndStopChannel(channel, callback) != 0) {
        return 1;
    }
    FinishChannelFade(channel, pump);
    return 0;
}

std::uint32_t GetChannelPositionMs(int channel) {
    if (!Valid(channel)) {
        return 0;
    }
    const SoundChannel& r = gLayer.records[channel];
    // A prepared sound has a record but has not started, so it has no position yet.
    if (r.inUse == 0 || r.prepared != 0) {
        return 0;
    }
    return r.streamed != 0 ? SourceStreamPositionMs(r.stream) : GetNodePositionMs(r.nodeId);
}

int IsStreamingFromDrive(int drive) {
    for (const SoundChannel& r : gLayer.records) {
        // A paused stream does not count as using its drive.
        if (r.inUse != 0 && r.streamed != 0 && SourceIsStreamPaused(r.stream) == 0 &&
            SourceStreamDrive(r.stream) == drive) {
            return 1;
        }
    }
    return 0;
}

std::uint32_t GetChannelNodeId(int channel) {
    return Valid(channel) ? gLayer.records[channel].nodeId : 0;
}

// Clears the record and releases what it holds. It neither stops a mixer node nor calls the user's
// callback; its callers see to that.
void EndChannel(int channel) {
    if (!Valid(channel)) {
        return;
    }
    SoundChannel r = gLayer.records[channel];
    // Cleared before anything is released, with the local copy keeping what must be freed, so code
    // reached from the calls below finds the channel idle.
    gLayer.records[channel] = SoundChannel{};
    // A sound still prepared holds the reservation made by PrepareStreamedSound.
    // StartPreparedSound resets the flag when it gives the reservation back, so it is not returned
    // twice.
    if (r.prepared != 0) {
        UnreserveSoundChannel(channel);
        // A prepared sound loaded for the record never reached the mixer, which would have freed it.
        if (r.stream == 0 && r.sample != 0) {
            FreeSample(&r.sample);
        }
    }
    SourceDestroyStream(&r.stream);
}

// ---- Mask-wide forms ----

int AnyChannelPlaying() {
    // Like the other forms over all channels, this covers enabled channels only.
    return ForEachSoundChannel(gLayer.enabled, IsChannelPlaying) != 0 ? 1 : 0;
}

int StopAllChannels() {
    return ForEachSoundChannel(gLayer.enabled, StopChannel) != 0 ? 1 : 0;
}

int PauseAllChannels() {
    return ForEachSoundChannel(gLayer.enabled, PauseChannel) != 0 ? 1 : 0;
}

int ResumeAllChannels() {
    return ForEachSoundChannel(gLayer.enabled, ResumeChannel) != 0 ? 1 : 0;
}

std::uint32_t StreamedChannelMask() {
    return ForEachSoundChannel(gLayer.enabled, IsChannelStreamed);
}

int StopStreamedChannels() {
    // The mask is worked out before the first stop, so records cleared along the way do not change
    // which channels are visited.
    return ForEachSoundChannel(StreamedChannelMask(), StopChannel) != 0 ? 1 : 0;
}

int PauseStreamedChannels() {
    return ForEachSoundChannel(StreamedChannelMask(), PauseChannel) != 0 ? 1 : 0;
}

int ResumeStreamedChannels() {
    return ForEachSoundChannel(StreamedChannelMask(), ResumeChannel) != 0 ? 1 : 0;
}

void StopChannelsInMask(std::uint16_t mask) {
    // The mask is used as given, so disabled channels can be stopped too.
    ForEachSoundChannel(mask, StopChannel);
}

std::uint32_t IdleChannelMask() {
    std::uint32_t mask = 0;
    for (int c = 0; c < kMixerChannels; ++c) {
        // Judged by records and reservations, not by the mixer: a channel playing a sound started
        // on a mask counts as idle here.
        if ((gLayer.enabled & ChannelBit(c)) != 0 && gLayer.records[c].inUse == 0 && gLayer.reserved[c] == 0) {
            mask |= ChannelBit(c);
        }
    }
    return mask;
}

// ---- Parameters ----

std::uint32_t GetEnabledChannelMask() {
    return gLayer.enabled;
}

std::uint32_t SetEnabledChannelMask(std::uint32_t mask) {
    std::uint32_t previous = gLayer.enabled;
    // Does not stop anything. A stream on a channel now disabled that runs out keeps its record
    // until the channel is enabled again or the record is ended directly.
    gLayer.enabled = mask;
    return previous;
}

std::uint32_t GetAvailableChannelMask() {
    return gLayer.available;
}

std::uint16_t GetStreamingFlag() {
    return gLayer.streaming;
}

std::uint16_t SetStreamingFlag(std::uint16_t on) {
    std::uint16_t previous = gLayer.streaming;
    // Decides for later plays only; sounds already started keep the mode stored in their record.
    gLayer.streaming = on;
    return previous;
}

ChannelDoneCallback GetChannelDoneCallback() {
    return gLayer.callback;
}

ChannelDoneCallback SetChannelDoneCallback(ChannelDoneCallback callback) {
    ChannelDoneCallback previous = gLayer.callback;
    gLayer.callback = callback;
    return previous;
}

std::uintptr_t GetChannelDoneData() {
    return gLayer.data;
}

std::uintptr_t SetChannelDoneData(std::uintptr_t data) {
    std::uintptr_t previous = gLayer.data;
    gLayer.data = data;
    return previous;
}

// ---- Reservation ----

int ReserveSoundChannel(int channel) {
    if (!Valid(channel)) {
        return 0;
    }
    int was = gLayer.reserved[channel] != 0 ? 1 : 0;
    // Reservations nest: after two, the first release leaves the count at 1 and the channel closed
    // to plays, and the second opens it again. The answer tells whether the channel was reserved
    // before.
    ++gLayer.reserved[channel];
    gLayer.available &= ~ChannelBit(channel);
    return was;
}

int UnreserveSoundChannel(int channel) {
    // A release without a reservation is refused, which keeps the count from wrapping below 0.
    if (!Valid(channel) || gLayer.reserved[channel] == 0) {
        return 0;
    }
    if (--gLayer.reserved[channel] == 0) {
        gLayer.available |= ChannelBit(channel);
    }
    return 1;
}

int IsSoundChannelReserved(int channel) {
    return Valid(channel) && gLayer.reserved[channel] != 0 ? 1 : 0;
}

// ---- Picking ----

int PickSoundChannel(std::uint32_t mask, std::int16_t priority) {
    // Searches from the highest channel down. A free channel wins at once; otherwise the lowest
    // priority not above the new sound's is taken, and a tie goes to the higher channel. With
    // channels 3 to 0 busy at 5, 2, 2 and 9, a sound of priority 4 takes channel 2, and one of
    // priority 1 gets -1.
    int best = -1;
    int bestPriority = 0;
    for (int c = GetSoundChannelCount() - 1; c >= 0; --c) {
        if ((mask & ChannelBit(c)) == 0) {
            continue;
        }
        if (MixerIsChannelFree(c) != 0) {
            return c;
        }
        int p = GetChannelPriority(c);
        if (p <= priority && (best < 0 || p < bestPriority)) {
            best = c;
            bestPriority = p;
        }
    }
    return best;
}

namespace {
// Takes the first suitable channel from the top, not the one of lowest priority: with channels 3
// to 0 busy at 5, 2, 2 and 9 and priority 5 it picks 3, where PickSoundChannel picks 2. Free
// channels in the mask, if there are some, are the only ones considered.
int PickOnMask(std::uint32_t mask) {
    std::uint32_t free = FreeChannelMask(mask);
    std::uint32_t from = free != 0 ? free : mask;
    std::int16_t priority = GetSoundPriority();
    for (int c = GetSoundChannelCount() - 1; c >= 0; --c) {
        if ((from & ChannelBit(c)) != 0 && (MixerIsChannelFree(c) != 0 || GetChannelPriority(c) <= priority)) {
            return c;
        }
    }
    return -1;
}
} // namespace

std::uint32_t PlaySampleOnMask(std::uint32_t mask, MemHandle sample) {
    // The mask is used as given, without regard to enabled channels or reservations. No record is
    // stored, and the answer is the mixer's node, not a channel.
    int channel = PickOnMask(mask);
    if (channel < 0) {
        if (GetSoundFreeWhenDone() != 0) {
            FreeSample(&sample);
        }
        return 0;
    }
    return MixerPlaySample(channel, sample);
}

std::uint32_t PlayDataOnMask(std::uint32_t mask, int bits, int channels, int rate, std::uint32_t frames,
                             SampleBuffer buffer) {
    int channel = PickOnMask(mask);
    return channel >= 0 ? MixerPlayData(channel, bits, channels, rate, frames, buffer) : 0;
}

// ---- Prepared sounds ----

int PrepareStreamedSound(std::uint32_t sampleId, std::int16_t priority, int volume, int pan) {
    ScopedSet<std::int16_t> prio(CurrentSoundParams().priority, priority);
    int channel = PickSoundChannel(PlayableMask(), priority);
    if (channel < 0) {
        return -1;
    }
    // The old sound is stopped before the new one is opened, so it is gone even if the preparation
    // then fails.
    StopChannel(channel);
    SetChannelFadeVolumeAndPan(channel, volume, pan);
    SoundChannel record;
    // Loop, priority, id, callback and data are kept in the record because the shared parameters
    // may differ by the time the sound starts.
    record.loop = GetSoundLoop();
    record.priority = priority;
    record.sampleId = sampleId;
    record.callback = gLayer.callback;
    record.data = gLayer.data;
    if (gLayer.streaming != 0 && SourceIsSampleInMemory(sampleId) == 0) {
        record.streamed = 1;
        record.stream = SourceCreateStream(channel, kStreamBufferMs, sampleId);
        if (record.stream == 0) {
            return -1;
        }
    } else {
        // The record owns this handle until the start; EndChannel frees it if the sound is dropped
        // before that.
        record.sample = SourceLoadSample(sampleId);
        if (record.sample == 0) {
            return -1;
        }
    }
    record.inUse = 1;
    record.prepared = 1;
    gLayer.records[channel] = record;
    // Nothing is playing on the channel yet, so the reservation is what keeps other plays from
    // picking it.
    ReserveSoundChannel(channel);
    return channel;
}

int StartPreparedSound(int channel) {
    if (!Valid(channel) || gLayer.records[channel].inUse == 0 || gLayer.records[channel].prepared == 0) {
        return 0;
    }
    // The reservation is given back and the flag cleared before the start, so an EndChannel
    // reached from a failing start does not release it again.
    UnreserveSoundChannel(channel);
    SoundChannel& r = gLayer.records[channel];
    r.prepared = 0;
    bool started = false;
    if (r.streamed != 0) {
        // Puts the options stored at preparation back into the shared parameters for the start, in
        // place of their present values.
        ScopedSet<std::uint32_t> id(CurrentSoundParams().sampleId, r.sampleId);
        ScopedSet<std::uint16_t> loop(CurrentSoundParams().loop, r.loop);
        ScopedSet<std::uint16_t> noFree(CurrentSoundParams().freeWhenDone, 0);
        started = SourceBeginStreaming(r.stream) != 0;
    } else {
        ScopedSet<std::int16_t> prio(CurrentSoundParams().priority, r.priority);
        ScopedSet<std::uint16_t> loop(CurrentSoundParams().loop, r.loop);
        ScopedSet<std::uint16_t> owned(CurrentSoundParams().freeWhenDone, 1);
        ScopedSet<std::uint32_t> id(CurrentSoundParams().sampleId, r.sampleId);
        ScopedSet<NodeEndCallback> end(CurrentSoundParams().endCallback, OnNodeEnded);
        ScopedSet<std::uintptr_t> wordA(CurrentSoundParams().userWordA, reinterpret_cast<std::uintptr_t>(r.callback));
        ScopedSet<std::uintptr_t> wordB(CurrentSoundParams().userWordB, r.data);
        MemHandle sample = r.sample;
        r.sample = 0; // the mixer owns it from here, also when the queueing fails
        std::uint32_t node = MixerPlaySample(channel, sample);
        started = node != 0 && MixerIsNodeActive(node) != 0;
        // Node and sample are recorded only for a sound still active, as one that failed may
        // already have ended and had its record cleared.
        if (started) {
            gLayer.records[channel].nodeId = node;
            gLayer.records[channel].sample = sample;
        }
    }
    // The failed sound may already have been ended by OnNodeEnded, and its callback may have
    // prepared another here; a record that is empty or prepared is therefore left alone.
    if (!started && gLayer.records[channel].inUse != 0 && gLayer.records[channel].prepared == 0) {
        EndChannel(channel);
    }
    return started ? 1 : 0;
}
