/*
 * Holds one sound request per mixer channel and takes it through two stages. Setting a request
 * fills the slot's pending half and reserves the channel; committing loads the sample or prepares
 * a stream and moves the request into the prepared half; starting plays it and empties that half.
 * A slot can hold a prepared sound and a newer pending request together, and the commit decides
 * between them by priority. The sound settings in force are swapped for the request's own around
 * each prepare and play.
 */
#include "engine/sound/sound_requests.h"

#include <array>

#include "engine/sound/channel_mask.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"

namespace {

// Slot n belongs to channel n. A bit in pendingMask goes with a nonzero pending field in the same
// slot, so both must change together; for the prepared half the bit in preparedMask is the only
// mark.
struct Requests {
    std::array<SoundRequest, kMixerChannels> slots{};
    std::uint32_t pendingMask = 0;
    std::uint32_t preparedMask = 0;
    std::uint16_t open = 0;
};
Requests gRequests;

// Answered for a slot out of range, so GetSoundRequest can return a reference in every case.
const SoundRequest kEmptyRequest{};

bool Valid(int slot) {
    return slot >= 0 && slot < kMixerChannels;
}

void EmptyPending(SoundRequest& r) {
    r.pending = 0;
    // The lowest 16-bit value, so no request can rank below an empty half.
    r.pendingPriority = kNoPriority;
    r.pendingSampleId = 0;
    r.pendingSample = 0;
    r.pendingLoop = 0;
    r.pendingStream = 0;
    r.pendingCallback = nullptr;
    r.pendingData = 0;
    r.pendingOption = 0;
}

void EmptyPrepared(SoundRequest& r) {
    r.preparedSampleId = 0;
    r.preparedOwnsSample = 0;
    r.preparedPriority = kNoPriority;
    r.preparedSample = 0;
    r.preparedLoop = 0;
    r.preparedStreamed = 0;
    r.preparedCallback = nullptr;
    r.preparedData = 0;
    r.preparedOption = 0;
}

// The channel layer's parameters for one request's call, put back afterwards.
class RequestParams {
public:
    // Each setter hands back the value it replaces, and the destructor restores those. The enabled
    // mask is narrowed to the slot's bit because PlaySampleHandle and PrepareStreamedSound are
    // given no channel number.
    RequestParams(int slot, std::uint16_t streaming, std::uint16_t freeWhenDone, std::uint16_t loop,
                  ChannelDoneCallback callback, std::uintptr_t data)
        : mask_(SetEnabledChannelMask(ChannelBit(slot))), streaming_(SetStreamingFlag(streaming)),
          free_(SetSoundFreeWhenDone(freeWhenDone)), loop_(SetSoundLoop(loop)),
          callback_(SetChannelDoneCallback(callback)), data_(SetChannelDoneData(data)) {}
    ~RequestParams() {
        SetEnabledChannelMask(mask_);
        SetStreamingFlag(streaming_);
        SetSoundFreeWhenDone(free_);
        SetSoundLoop(loop_);
        SetChannelDoneCallback(callback_);
        SetChannelDoneData(data_);
    }
    // A copy would put the old settings back a second time, perhaps over newer ones.
    RequestParams(const RequestParams&) = delete;
    RequestParams& operator=(const RequestParams&) = delete;

private:
    std::uint32_t mask_;
    std::uint16_t streaming_;
    std::uint16_t free_;
    std::uint16_t loop_;
    ChannelDoneCallback callback_;
    std::uintptr_t data_;
};

// Shared by the handle and id forms; the one not used is 0, and the commit tells them apart by
// that. The callback and its data are taken from the channel layer now, so callers set them before
// the request.
int SetRequest(int slot, MemHandle sample, std::uint32_t sampleId, std::uint16_t flags, std::int16_t priority) {
    if (!Valid(slot)) {
        return 0;
    }
    SoundRequest& r = gRequests.slots[slot];
    bool freeSlot = r.pending == 0 && IsSoundChannelReserved(slot) == 0;
    // Only a pending request can refuse: against a pending priority of 50, 49 is turned away and
    // 50 replaces it. With nothing pending the priority is kNoPriority, so a slot holding just a
    // prepared sound accepts any request and the contest waits for the commit.
    if (!freeSlot && priority < r.pendingPriority) {
        return 0;
    }
    // Gives back the replaced request's reservation before a new one is made below.
    ClearSoundRequest(slot);
    r.pendingPriority = priority;
    r.pendingSample = sample;
    r.pendingSampleId = sampleId;
    r.pendingCallback = GetChannelDoneCallback();
    r.pendingData = GetChannelDoneData();
    r.pendingLoop = (flags & kRequestLoop) != 0 ? 1 : 0;
    r.pendingStream = (flags & kRequestStream) != 0 ? 1 : 0;
    r.pendingOption = (flags & kRequestOption) != 0 ? 1 : 0;
    r.pending = 1;
    gRequests.pendingMask |= ChannelBit(slot);
    ReserveSoundChannel(slot);
    return 1;
}

// Slots whose pending request a request of this priority may replace.
std::uint32_t ReplaceableMask(std::int16_t priority) {
    std::uint32_t mask = 0;
    for (int s = 0; s < kMixerChannels; ++s) {
        // Equal priority counts, matching the test in SetRequest, so a slot picked here is not
        // refused there.
        if (gRequests.slots[s].pending != 0 && priority >= gRequests.slots[s].pendingPriority) {
            mask |= ChannelBit(s);
        }
    }
    return mask;
}

std::uint32_t ReservedMask() {
    std::uint32_t mask = 0;
    for (int s = 0; s < kMixerChannels; ++s) {
        if (IsSoundChannelReserved(s) != 0) {
            mask |= ChannelBit(s);
        }
    }
    return mask;
}

} // namespace

// A second call while open leaves the existing requests alone and still answers 1.
int InitSoundRequests() {
    if (gRequests.open == 0) {
        gRequests = Requests{};
        for (SoundRequest& r : gRequests.slots) {
            EmptyPending(r);
            EmptyPrepared(r);
        }
        gRequests.open = 1;
    }
    return 1;
}

void ShutdownSoundRequests() {
    if (gRequests.open == 0) {
        return;
    }
    // Prepared sounds go first, which frees the samples loaded for them; pending requests own
    // nothing but their reservation.
    for (int s = 0; s < kMixerChannels; ++s) {
        if ((gRequests.preparedMask & ChannelBit(s)) != 0) {
            StopRequestSound(s);
        }
    }
    ClearAllSoundRequests();
    gRequests.open = 0;
}

int SoundRequestsOpen() {
    return gRequests.open;
}

const SoundRequest& GetSoundRequest(int slot) {
    return Valid(slot) ? gRequests.slots[slot] : kEmptyRequest;
}

std::uint32_t GetPendingRequestMask() {
    return gRequests.pendingMask;
}

std::uint32_t GetPreparedRequestMask() {
    return gRequests.preparedMask;
}

int SetSoundRequest(int slot, MemHandle sample, std::uint16_t flags, std::int16_t priority) {
    return SetRequest(slot, sample, 0, flags, priority);
}

int SetSoundRequestById(int slot, std::uint32_t sampleId, std::uint16_t flags, std::int16_t priority) {
    return SetRequest(slot, 0, sampleId, flags, priority);
}

int RequestSound(MemHandle sample, std::uint16_t flags, std::int16_t priority) {
    int slot = FindRequestSlot(priority);
    return slot >= 0 && SetSoundRequest(slot, sample, flags, priority) != 0 ? slot : -1;
}

int RequestSoundById(std::uint32_t sampleId, std::uint16_t flags, std::int16_t priority) {
    int slot = FindRequestSlot(priority);
    return slot >= 0 && SetSoundRequestById(slot, sampleId, flags, priority) != 0 ? slot : -1;
}

// Answers a slot or -1 and reserves nothing; the reservation comes with SetRequest.
int FindRequestSlot(std::int16_t priority) {
    std::uint32_t idle = IdleChannelMask();
    std::uint32_t takeable = TakeableChannelMask(GetEnabledChannelMask(), priority);
    // Prepared slots drop out through their reservation. With channels 0 and 1 pending and 0 to 2
    // idle, idle & untouched is 0x0007 & ~0x0003 = 0x0004, so slot 2 is chosen.
    std::uint32_t untouched = ~(gRequests.pendingMask | ReservedMask());
    std::uint32_t replaceable = ReplaceableMask(priority);
    // Tried in order of least harm: an idle channel is preferred even if a pending request must be
    // dropped for it, before any takeable one.
    for (std::uint32_t mask : {idle & untouched, idle & replaceable, takeable & untouched, takeable & replaceable}) {
        if ((mask & 0xFFFF) != 0) {
            return HighestChannelInMask(mask);
        }
    }
    return -1;
}

void ClearSoundRequest(int slot) {
    if (!Valid(slot)) {
        return;
    }
    SoundRequest& r = gRequests.slots[slot];
    // The reservation is released only for a real pending request, so clearing an empty slot
    // leaves a prepared sound's reservation in place.
    if (r.pending != 0) {
        UnreserveSoundChannel(slot);
    }
    EmptyPending(r);
    gRequests.pendingMask &= ~ChannelBit(slot);
}

void ClearAllSoundRequests() {
    for (int s = 0; s < kMixerChannels; ++s) {
        ClearSoundRequest(s);
    }
}

int CommitSoundRequests() {
    int committed = 0;
    for (int s = 0; s < kMixerChannels; ++s) {
        if ((gRequests.pendingMask & ChannelBit(s)) != 0) {
            committed += CommitSoundRequest(s);
        }
    }
    return committed;
}

// Answers 1 when the slot now holds this request prepared. While the mixer is not ready the
// request stays pending and can be committed later.
int CommitSoundRequest(int slot) {
    if (!Valid(slot) || IsSoundMixerReady() == 0 || gRequests.slots[slot].pending == 0) {
        return 0;
    }
    SoundRequest& r = gRequests.slots[slot];
    bool hasPrepared = (gRequests.preparedMask & ChannelBit(slot)) != 0;
    // Only a strictly higher prepared priority wins; on a tie the newer request replaces it.
    if (hasPrepared && r.preparedPriority > r.pendingPriority) {
        // The prepared sound keeps the slot, and the one reservation of the channel.
        ClearSoundRequest(slot);
        return 0;
    }
    if (hasPrepared) {
        StopRequestSound(slot);
    }
    bool failed = false;
    bool streamed = false;
    bool owns = false;
    MemHandle sample = r.pendingSample;
    if (sample == 0) {
        // The stream flag matters only for requests by id, and a sample already in memory is
        // loaded the ordinary way. preparedStreamed therefore records what was done, not what was
        // asked.
        if (r.pendingStream != 0 && SourceIsSampleInMemory(r.pendingSampleId) == 0) {
            // The prepared record takes the channel's reservation over from the pending request.
            UnreserveSoundChannel(slot);
            RequestParams params(slot, 1, 0, r.pendingLoop, r.pendingCallback, r.pendingData);
            failed = PrepareStreamedSound(r.pendingSampleId, r.pendingPriority, kFullVolume, 0) < 0;
            streamed = !failed;
            if (failed) {
                // Emptied by hand because ClearSoundRequest would release the reservation a second
                // time.
                EmptyPending(r);
                gRequests.pendingMask &= ~ChannelBit(slot);
                return 0;
            }
        } else {
            sample = SourceLoadSample(r.pendingSampleId);
            // Loaded here, so it must be freed here or handed to the play; a handle given by the
            // caller stays the caller's.
            owns = true;
            failed = sample == 0;
        }
    }
    if (failed) {
        ClearSoundRequest(slot);
        return 0;
    }
    r.preparedSampleId = r.pendingSampleId;
    r.preparedOwnsSample = owns ? 1 : 0;
    r.preparedPriority = r.pendingPriority;
    r.preparedSample = sample;
    r.preparedLoop = r.pendingLoop;
    r.preparedStreamed = streamed ? 1 : 0;
    r.preparedCallback = r.pendingCallback;
    r.preparedData = r.pendingData;
    r.preparedOption = r.pendingOption;
    gRequests.preparedMask |= ChannelBit(slot);
    // The pending half goes; the channel stays reserved for the prepared sound.
    EmptyPending(r);
    gRequests.pendingMask &= ~ChannelBit(slot);
    return 1;
}

int StartSoundRequests() {
    int started = 0;
    for (int s = 0; s < kMixerChannels; ++s) {
        if ((gRequests.preparedMask & ChannelBit(s)) != 0) {
            started += StartSoundRequest(s);
        }
    }
    return started;
}

// The prepared half is emptied whether or not the play succeeds, so a failed start is not retried.
int StartSoundRequest(int slot) {
    if (!Valid(slot) || (gRequests.preparedMask & ChannelBit(slot)) == 0) {
        return 0;
    }
    SoundRequest& r = gRequests.slots[slot];
    bool playing = false;
    {
        // Passing preparedOwnsSample as the free-when-done setting hands a loaded sample over to
        // the play, which is why the handle is later forgotten without a FreeSample.
        RequestParams params(slot, r.preparedStreamed, r.preparedOwnsSample, r.preparedLoop, r.preparedCallback,
                             r.preparedData);
        if (r.preparedStreamed != 0) {
            playing = StartPreparedSound(slot) != 0;
        } else {
            UnreserveSoundChannel(slot);
            // The result is tested against 0 because channel 0 is a valid answer.
            playing = PlaySampleHandle(r.preparedSample, r.preparedPriority, kFullVolume, 0) >= 0;
        }
    }
    EmptyPrepared(r);
    gRequests.preparedMask &= ~ChannelBit(slot);
    return playing ? 1 : 0;
}

// Drops a prepared sound that has not been started; after StartSoundRequest the bit is clear and
// this does nothing.
void StopRequestSound(int slot) {
    if (!Valid(slot) || (gRequests.preparedMask & ChannelBit(slot)) == 0) {
        return;
    }
    SoundRequest& r = gRequests.slots[slot];
    if (r.preparedStreamed != 0 && r.preparedSample == 0) {
        StopChannel(slot);
        if (GetSoundChannel(slot).prepared != 0) {
            EndChannel(slot); // a stream that never began is not ended by the service
        }
    } else {
        UnreserveSoundChannel(slot);
    }
    if (r.preparedOwnsSample != 0) {
        // Must come before EmptyPrepared, which zeroes the handle.
        FreeSample(&r.preparedSample);
    }
    EmptyPrepared(r);
    gRequests.preparedMask &= ~ChannelBit(slot);
}
