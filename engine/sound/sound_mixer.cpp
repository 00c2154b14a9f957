/*
 * Queues sounds on a fixed set of channels, each playing its queue head through a DirectSound
 * buffer. Callers fill the shared SoundParams, then a play copies them into a node from the free
 * list and links it at its channel's tail. MixerServiceChannel moves the queue on: it notices a
 * finished head, releases it and starts the next. Stopping, failing and ending all meet in
 * ReleaseNode, which runs the end callback, gives back the sample and returns the node to the
 * pool. Callers hold node ids, not pointers, so an id kept past the end simply finds nothing.
 */
#include "engine/sound/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/system.h"

namespace {

// One queued sound. From QueueData on it owns the sample's lock, and the duty to free the sample
// when freeWhenDone is set, until ReleaseNode settles both.
struct SoundNode {
    SoundNode* next = nullptr;
    SoundNode* previous = nullptr;
    bool linked = false; // in its channel's queue; the channel is kept for the end callback
    std::uint32_t id = 0;
    std::uint8_t slot = 0;
    SoundNodeState state = kNodeFree;
    std::uint16_t channel = kNoChannel;
    std::uint32_t startTime = 0;
    std::uint32_t pauseTime = 0;
    std::uint32_t sampleId = 0;
    MemHandle sampleHandle = 0;
    SoundSample* lockedHeader = nullptr;
    std::uint16_t bits = 0;
    std::uint16_t channels = 0;
    std::uint16_t rate = 0;
    std::uint32_t frames = 0;
    DsBuffer deviceBuffer = nullptr;
    DsBuffer data = nullptr;
    std::uint16_t loop = 0;
    std::uint16_t stopRequested = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    std::uint16_t append = 0;
    std::uint16_t freeWhenDone = 0;
    std::int16_t priority = 0;
    std::uintptr_t userWordA = 0;
    std::uintptr_t userWordB = 0;
    NodeEndCallback endCallback = nullptr;
};

struct MixerChannel {
    SoundNode* head = nullptr;
    SoundNode* tail = nullptr;
    std::uint16_t count = 0;
    // The two volumes multiply: one is the channel's own setting, the other is moved by fades and
    // envelopes without disturbing it.
    std::uint16_t volume = kFullVolume;
    std::uint16_t fadeVolume = kFullVolume;
    std::int16_t pan = 0;
    std::int16_t bias = 0;
    // Highest priority in the queue plus the bias, kept up to date by RecomputePriority whenever
    // the queue or the bias changes.
    std::int16_t effective = kNoPriority;
    std::uint16_t result = 0;
};

struct Mixer {
    std::uint16_t ready = 0;
    std::uint16_t pauseCount = 0;
    std::uint32_t focus = 0;
    std::uint16_t channelCount = 0;
    // Set during a service pass of one channel and shared by all of them, so callbacks run from a
    // pass cannot start another.
    std::uint16_t serviceGuard = 0;
    // Starts odd and moves by 2, so it stays odd through a wrap and no id can come out as 0.
    // InitSoundMixer leaves it running, so ids from before a restart do not match new nodes.
    std::uint32_t serial = 1;
    std::array<std::uint16_t, kMixerChannels> devicePlaying{};
    SoundNode* freeList = nullptr;
    std::array<SoundNode, kSoundNodes> nodes{};
    std::array<MixerChannel, kMixerChannels> channels{};
    SoundParams params;
};
Mixer gMixer;
std::array<std::int16_t, 1024> gAttenuation{};

bool ValidChannel(int channel) {
    return channel >= 0 && channel < kMixerChannels;
}

// Only a node whose slot still carries the id; a slot byte past the pool is refused.
SoundNode* FindNode(std::uint32_t id) {
    // Id 0x0503 names slot 3 with serial 5. Once that slot is reused its id carries a later
    // serial, and the old one no longer matches.
    std::uint32_t slot = id & 0xFF;
    if (id == 0 || slot >= kSoundNodes) {
        return nullptr;
    }
    SoundNode& node = gMixer.nodes[slot];
    return node.id == id ? &node : nullptr;
}

bool IsActive(const SoundNode& node) {
    return node.state == kNodeQueued || node.state == kNodePlaying || node.state == kNodePaused;
}

void PushFree(SoundNode& node) {
    std::uint8_t slot = node.slot;
    node = SoundNode{};
    node.slot = slot;
    node.next = gMixer.freeList;
    gMixer.freeList = &node;
}

// A bias of kNoPriority is a switch, not a number to add: it gives up the channel's claim whatever
// is queued. Otherwise priorities 10 and 40 with bias 5 give 45, and sums are held to
// -32767..32767 so they fit 16 bits.
void RecomputePriority(MixerChannel& ch) {
    if (ch.bias == kNoPriority || ch.count == 0) {
        ch.effective = kNoPriority;
        return;
    }
    int highest = -32768;
    for (SoundNode* n = ch.head; n != nullptr; n = n->next) {
        highest = std::max(highest, int(n->priority));
    }
    ch.effective = std::int16_t(std::clamp(highest + ch.bias, -32767, 32767));
}

void Unlink(SoundNode& node) {
    if (!node.linked || !ValidChannel(node.channel)) {
        return;
    }
    // Makes a second call do nothing. The count must drop before the recompute below, which treats
    // an empty channel separately.
    node.linked = false;
    MixerChannel& ch = gMixer.channels[node.channel];
    (node.previous != nullptr ? node.previous->next : ch.head) = node.next;
    (node.next != nullptr ? node.next->previous : ch.tail) = node.previous;
    node.next = nullptr;
    node.previous = nullptr;
    --ch.count;
    if (ch.head == nullptr) {
        gMixer.devicePlaying[node.channel] = 0;
    }
    RecomputePriority(ch);
}

// Callers set a final state, or leave kNodeFree, before calling; a node still active would only be
// unlinked. The node leaves its queue first, so an end callback sees the channel without it and
// may play there.
void ReleaseNode(SoundNode& node) {
    Unlink(node);
    if (node.state == kNodeEnded || node.state == kNodeStopped || node.state == kNodeFailed) {
        if (node.data != nullptr && IsDirectSoundBufferPlaying(node.data) != 0) {
            StopDirectSoundBuffer(node.data);
        }
        SoundNodeState final = node.state;
        // Free before the callback runs, so stopping this node from inside the callback does
        // nothing. Its id, user words and locked header still resolve there, because the wipe
        // comes last.
        node.state = kNodeFree;
        if (node.endCallback != nullptr) {
            node.endCallback(node.id, final);
        }
    }
    if (node.state != kNodeFree) {
        return;
    }
    if (node.lockedHeader != nullptr) {
        UnlockSample(node.sampleHandle);
    }
    if (node.freeWhenDone != 0) {
        MemHandle sample = node.sampleHandle;
        FreeSample(&sample);
    }
    PushFree(node);
}

void FailNode(SoundNode& node) {
    node.state = kNodeFailed;
    ReleaseNode(node);
}

// 0 when stopped, 1 when the device stop failed (the node is Failed and released either way).
int StopNodeItself(SoundNode& node) {
    // A queued node has not reached the device, so only playing and paused ones need the device
    // stop. Nodes already past that answer 0 with nothing done.
    if (node.state == kNodePlaying || node.state == kNodePaused) {
        if (node.data != nullptr && StopDirectSoundBuffer(node.data) == 0) {
            FailNode(node);
            return 1;
        }
        node.state = kNodeStopped;
    } else if (node.state == kNodeQueued) {
        node.state = kNodeStopped;
    } else {
        return 0;
    }
    ReleaseNode(node);
    return 0;
}

void ReleaseFreedNodes(int channel) {
    MixerChannel& ch = gMixer.channels[channel];
    for (SoundNode* n = ch.head; n != nullptr;) {
        // Read before the release, since PushFree reuses the link for the free list.
        SoundNode* next = n->next;
        if (n->state == kNodeFree) {
            ReleaseNode(*n);
        }
        n = next;
    }
}

int Level(int channel) {
    const MixerChannel& ch = gMixer.channels[channel];
    return ch.volume * ch.fadeVolume / kFullVolume;
}

int ApplyLevels(int channel) {
    return ApplyChannelLevels(channel, Level(channel), gMixer.channels[channel].pan);
}

void StartHead(int channel) {
    MixerChannel& ch = gMixer.channels[channel];
    SoundNode* head = ch.head;
    if (head == nullptr || head->state != kNodeQueued) {
        return;
    }
    head->state = kNodePlaying;
    // Levels go to the buffer before it plays, so the first moment is not heard at levels left
    // from an earlier use.
    ApplyLevels(channel);
    head->startTime = platform::TimeMs();
    gMixer.devicePlaying[channel] = 1;
    // A buffer played before and stopped part-way would otherwise go on from there.
    if (SetDirectSoundBufferPosition(head->data, 0) == 0 || PlayDirectSoundBuffer(head->data, head->loop) == 0) {
        FailNode(*head);
    }
}

// Takes the parameters' sample back when a play cannot go ahead.
void DropParamSample() {
    SoundParams& p = gMixer.params;
    // The same two steps ReleaseNode takes for a queued node. Each refusal in QueueData comes here
    // once, before a node has taken the sample over.
    if (p.lockedHeader != nullptr) {
        UnlockSample(p.sampleHandle);
    }
    if (p.freeWhenDone != 0) {
        MemHandle sample = p.sampleHandle;
        FreeSample(&sample);
    }
}

std::uint32_t QueueData(int channel, int bits, int channels, int rate, std::uint32_t frames, DsBuffer deviceBuffer,
                        DsBuffer data) {
    SoundParams& p = gMixer.params;
    // The rate must fit the node's 16-bit field and be above 0, since time and position sums
    // divide by it.
    if (gMixer.ready == 0 || data == nullptr || !ValidChannel(channel) || channel >= gMixer.channelCount || rate <= 0 ||
        rate > 0xFFFF || frames == 0) {
        DropParamSample();
        return 0;
    }
    MixerChannel& ch = gMixer.channels[channel];
    // Without append the new sound replaces the queue. An equal priority is enough; only a lower
    // one is refused. Appending skips the test and waits its turn.
    if (p.append == 0) {
        if (ch.head != nullptr && p.priority < ch.effective) {
            DropParamSample();
            return 0;
        }
        // Stopping comes before a node is taken, so the nodes it releases are available to this
        // play even when the pool was empty.
        if (MixerStopChannel(channel) != 0) {
            DropParamSample();
            return 0;
        }
    }
    SoundNode* node = gMixer.freeList;
    if (node == nullptr) {
        DropParamSample();
        return 0;
    }
    gMixer.freeList = node->next;
    node->next = nullptr;
    node->id = (gMixer.serial << 8) | node->slot;
    gMixer.serial += 2;
    node->sampleId = p.sampleId;
    node->sampleHandle = p.sampleHandle;
    node->lockedHeader = p.lockedHeader;
    node->loop = p.loop;
    node->loopStart = p.loopStart;
    node->loopLength = p.loopLength;
    node->append = p.append;
    node->freeWhenDone = p.freeWhenDone;
    node->priority = p.priority;
    node->userWordA = p.userWordA;
    node->userWordB = p.userWordB;
    node->endCallback = p.endCallback;
    node->bits = std::uint16_t(bits);
    node->channels = std::uint16_t(channels);
    node->rate = std::uint16_t(rate);
    node->frames = frames;
    node->deviceBuffer = deviceBuffer;
    node->data = data;
    node->channel = std::uint16_t(channel);
    node->linked = true;
    node->previous = ch.tail;
    (ch.tail != nullptr ? ch.tail->next : ch.head) = node;
    ch.tail = node;
    ++ch.count;
    RecomputePriority(ch);
    node->state = kNodeQueued;
    // Copied because the service call may start the node, fail and wipe it; the id returned then
    // finds nothing.
    std::uint32_t id = node->id;
    // Starts the sound at once when nothing is ahead of it. From an end callback inside a service
    // pass this returns without effect, and the outer pass starts the sound if it heads that same
    // channel.
    MixerServiceChannel(channel);
    return id;
}

std::uint32_t FrameSize(const SoundNode& node) {
    // Bits round up to whole bytes: 16-bit stereo is 2 * 2 = 4 bytes a frame.
    return std::uint32_t(node.channels) * ((node.bits + 7u) / 8u);
}

} // namespace

// ---- Attenuation ----

void BuildAttenuationTable() {
    // Scaled so that halving the level costs 7 dB, in DirectSound's hundredths of a decibel: entry
    // 512 is -700 and entry 256 is -1400. Entry 0 has no logarithm and is set to full silence; the
    // - 0.5 turns the cast's truncation into rounding.
    const double k = -7.0 / std::log10(0.5) * 100.0;
    gAttenuation[0] = -10000;
    for (int i = 1; i < 1024; ++i) {
        gAttenuation[i] = std::int16_t(std::log10(i * (1.0 / 1024.0)) * k - 0.5);
    }
}

const std::array<std::int16_t, 1024>& AttenuationTable() {
    return gAttenuation;
}

std::int32_t LevelToAttenuation(int level) {
    // 1024 and above is full volume with no attenuation; negative levels share entry 0.
    return level < kFullVolume ? gAttenuation[std::clamp(level, 0, 1023)] : 0;
}

std::int32_t PanToDevicePan(int pan) {
    if (pan < -512) {
        return -10000;
    }
    if (pan < 0) {
        // Twice the pan is taken off the far end of the table: -256 reads entry 512, -700, and
        // -512 reads entry 0, -10000. The other side mirrors this with the sign turned.
        return gAttenuation[1024 + 2 * pan];
    }
    if (pan == 0) {
        return 0;
    }
    if (pan <= 512) {
        return -gAttenuation[1024 - 2 * pan];
    }
    return 10000;
}

// ---- Life and focus ----

int InitSoundMixer(std::uint32_t window, int voices, int channels, int bits, int rate) {
    if (GetSoundDeviceKind() != kSoundDeviceNone) {
        return 0;
    }
    gMixer.ready = 0;
    gMixer.pauseCount = 0;
    gMixer.channelCount = 0;
    gMixer.focus = window;
    gMixer.serviceGuard = 0;
    gMixer.devicePlaying.fill(0);
    BuildAttenuationTable();
    gMixer.freeList = nullptr;
    // Pushed in reverse, so slot 0 is handed out first. The slot is written before PushFree, which
    // carries it through the wipe.
    for (int i = kSoundNodes - 1; i >= 0; --i) {
        gMixer.nodes[i].slot = std::uint8_t(i);
        PushFree(gMixer.nodes[i]);
    }
    gMixer.channels.fill(MixerChannel{});
    // The waveOut device (kind 3) would be tried for a one-voice start; no wave output device is
    // reported here, so every start goes to DirectSound.
    if (OpenDirectSound(window, voices, channels, bits, rate) == 0) {
        return 1;
    }
    SetSoundDeviceKind(kSoundDeviceDirectSound);
    gMixer.channelCount = std::uint16_t(std::clamp(voices, 0, kMixerChannels));
    gMixer.ready = 1;
    gMixer.pauseCount = 0;
    return 0;
}

int ShutdownSoundMixer() {
    // The queues empty while the device is still open, because stopping a playing node needs its
    // buffer.
    for (int c = 0; c < kMixerChannels; ++c) {
        MixerStopChannel(c);
    }
    int result = 1;
    if (GetSoundDeviceKind() == kSoundDeviceDirectSound) {
        result = CloseDirectSound() != 0 ? 0 : 1;
    }
    gMixer.focus = 0;
    gMixer.channelCount = 0;
    gMixer.ready = 0;
    SetSoundDeviceKind(kSoundDeviceNone);
    return result;
}

int IsSoundMixerReady() {
    return gMixer.ready;
}

int GetSoundChannelCount() {
    return gMixer.channelCount;
}

std::uint32_t GetSoundFocus() {
    return gMixer.focus;
}

int SetSoundEnabled(int on) {
    if (GetSoundDeviceKind() == kSoundDeviceNone) {
        return 0;
    }
    int previous = gMixer.ready;
    // The device stays open; only the queues are emptied, and later plays are refused until sound
    // is turned on again.
    if (on == 0) {
        for (int c = 0; c < gMixer.channelCount; ++c) {
            MixerStopChannel(c);
        }
    }
    gMixer.ready = on != 0 ? 1 : 0;
    return previous;
}

void PauseAllSound() {
    if (gMixer.ready == 0) {
        return;
    }
    ++gMixer.pauseCount;
    for (int c = 0; c < gMixer.channelCount; ++c) {
        MixerPauseChannel(c);
    }
}

int ResumeAllSound() {
    if (gMixer.ready == 0) {
        return 0;
    }
    // Pauses nest: two pauses need two resumes before a channel moves. The test against 0 keeps an
    // extra resume from wrapping the count.
    if (gMixer.pauseCount > 0 && --gMixer.pauseCount == 0) {
        for (int c = 0; c < gMixer.channelCount; ++c) {
            MixerResumeChannel(c);
        }
    }
    return gMixer.pauseCount == 0 ? 1 : 0;
}

int IsSoundPaused() {
    return gMixer.pauseCount != 0 ? 1 : 0;
}

int SetSoundFocus(std::uint32_t window) {
    SoundDeviceKind kind = GetSoundDeviceKind();
    if (gMixer.ready == 0 || (kind != kSoundDeviceWaveOut && kind != kSoundDeviceDirectSound)) {
        return 1;
    }
    gMixer.focus = window;
    return 0;
}

void ReleaseSoundFocus(std::uint32_t window) {
    if (window != gMixer.focus || GetSoundDeviceKind() == kSoundDeviceNone) {
        return;
    }
    // Raises the count only when nothing is paused yet, so losing focus during a pause does not
    // call for a second resume.
    if (IsSoundPaused() == 0) {
        PauseAllSound();
    }
    gMixer.focus = 0;
}

int HandleSoundDeviceMessage(std::uint32_t, std::uintptr_t, std::intptr_t) {
    // Only the waveOut device sends notices, and it never opens here.
    return 0;
}

// ---- Queueing ----

std::uint32_t MixerPlaySample(int channel, MemHandle sample) {
    SoundParams& p = gMixer.params;
    if (gMixer.ready == 0 || sample == 0) {
        if (p.freeWhenDone != 0) {
            FreeSample(&sample);
        }
        return 0;
    }
    SoundSample* header = LockSample(sample);
    if (header == nullptr) {
        return 0;
    }
    // Handle, header and loop range belong to this play alone; the copy brings the caller's
    // settings back afterwards.
    SoundParams saved = p;
    p.sampleHandle = sample;
    p.lockedHeader = header;
    p.loopStart = header->loopStart;
    // An end at or before the start gives length 0 instead of a wrapped value; 100 to 500 gives
    // 400.
    p.loopLength = header->loopEnd > header->loopStart ? header->loopEnd - header->loopStart : 0;
    // The failure paths below hand the sample back (unlock, and free when asked) exactly once.
    std::uint32_t id = MixerPlayData(channel, FormatBits(header->format), FormatChannels(header->format),
                                     header->playbackRate, header->frames, header->buffer);
    p = saved;
    return id;
}

// Uses the sample handle and locked header already in the SoundParams. A buffer the device cannot
// play reaches QueueData as null and is refused there.
std::uint32_t MixerPlayData(int channel, int bits, int channels, int rate, std::uint32_t frames, SampleBuffer buffer) {
    // A buffer of plain memory was made while no device was open; the device cannot play it.
    DsBuffer device = GetSampleBufferKind(buffer) == kSoundDeviceDirectSound ? GetSampleBufferDevice(buffer) : nullptr;
    return QueueData(channel, bits, channels, rate, frames, device, device);
}

int MixerStopChannel(int channel) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    // Only the sounds queued now: an end callback that plays on this channel is not stopped in turn.
    std::vector<std::uint32_t> ids;
    for (SoundNode* n = gMixer.channels[channel].head; n != nullptr; n = n->next) {
        ids.push_back(n->id);
    }
    // Looked up afresh each time, since an end callback may have released a later node. A failed
    // stop ends the loop and leaves the rest queued.
    for (std::uint32_t id : ids) {
        SoundNode* node = FindNode(id);
        if (node != nullptr && StopNodeItself(*node) != 0) {
            return 1;
        }
    }
    return 0;
}

int MixerStopNode(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? StopNodeItself(*node) : 0;
}

int MixerStopChannelHead(int channel) {
    if (!ValidChannel(channel) || gMixer.channels[channel].head == nullptr) {
        return 0;
    }
    SoundNode& head = *gMixer.channels[channel].head;
    head.stopRequested = 1;
    return StopNodeItself(head);
}

int MixerEndNode(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    if (node == nullptr) {
        return 0;
    }
    node->stopRequested = 1;
    return StopNodeItself(*node);
}

int MixerPauseChannel(int channel) {
    if (!ValidChannel(channel)) {
        return 0;
    }
    // A head that has just run out is released and its successor started first, so the pause takes
    // hold of the sound that is really current.
    MixerServiceChannel(channel);
    SoundNode* head = gMixer.channels[channel].head;
    if (head == nullptr || head->state != kNodePlaying) {
        return 0;
    }
    if (PauseDirectSoundBuffer(head->data) == 0) {
        FailNode(*head);
        return 0;
    }
    head->pauseTime = platform::TimeMs();
    // A service pass tests only playing heads, so the stopped buffer of a paused one is not taken
    // for a finished sound.
    head->state = kNodePaused;
    return 1;
}

int MixerResumeChannel(int channel) {
    if (!ValidChannel(channel)) {
        return 0;
    }
    SoundNode* head = gMixer.channels[channel].head;
    if (head == nullptr || head->state != kNodePaused) {
        return 0;
    }
    // Shifts the start by the time spent paused: started at 1000, paused at 1500 and resumed at
    // 2500 gives 2000.
    head->startTime += platform::TimeMs() - head->pauseTime;
    // The loop flag is the node's own: a stopped buffer no longer reports that it was looping.
    if (PlayDirectSoundBuffer(head->data, head->loop) == 0) {
        FailNode(*head);
        return 0;
    }
    head->state = kNodePlaying;
    return 1;
}

// Sweeps, detects the end, releases or replays, starts the next and sweeps again. The guard spans
// all of it, because a release runs end callbacks that may play or pause and come back here.
void MixerServiceChannel(int channel) {
    if (!ValidChannel(channel) || gMixer.serviceGuard != 0) {
        return;
    }
    gMixer.serviceGuard = 1;
    ReleaseFreedNodes(channel);
    MixerChannel& ch = gMixer.channels[channel];
    if (ch.head != nullptr && ch.head->state == kNodePlaying && IsDirectSoundBufferPlaying(ch.head->data) == 0) {
        ch.head->state = kNodeEnded;
    }
    if (ch.head != nullptr && ch.head->state == kNodeEnded) {
        // A looping buffer that stopped is restarted from its beginning rather than released.
        if (ch.head->loop != 0) {
            MixerPlayFrom(channel, 0);
        } else {
            ReleaseNode(*ch.head);
        }
    }
    StartHead(channel);
    ReleaseFreedNodes(channel);
    gMixer.serviceGuard = 0;
}

// Restarts a finished head that is still in its queue; any other state is refused.
int MixerPlayFrom(int channel, std::uint32_t frame) {
    if (!ValidChannel(channel)) {
        return 0;
    }
    SoundNode* head = gMixer.channels[channel].head;
    if (head == nullptr || head->state != kNodeEnded || head->data == nullptr || frame >= head->frames) {
        return 0;
    }
    head->state = kNodePlaying;
    // Adding half the rate rounds to the nearest millisecond: frame 12 at 22050 Hz is 0.54 ms and
    // counts as 1. The start is then backdated as if play had begun at frame 0.
    std::uint64_t played = (std::uint64_t(head->rate / 2) + std::uint64_t(frame) * 1000) / head->rate;
    head->startTime = platform::TimeMs() - std::uint32_t(played);
    std::uint64_t offset = std::uint64_t(frame) * FrameSize(*head);
    if (offset > 0xFFFFFFFFu || SetDirectSoundBufferPosition(head->data, std::uint32_t(offset)) == 0 ||
        PlayDirectSoundBuffer(head->data, head->loop) == 0) {
        FailNode(*head);
        return 0;
    }
    return 1;
}

// ---- Queries ----

int MixerIsChannelBusy(int channel) {
    return ValidChannel(channel) && gMixer.channels[channel].head != nullptr ? 1 : 0;
}

int MixerIsChannelFree(int channel) {
    return ValidChannel(channel) && gMixer.channels[channel].head == nullptr ? 1 : 0;
}

int MixerIsChannelPaused(int channel) {
    return ValidChannel(channel) && gMixer.channels[channel].head != nullptr &&
                   gMixer.channels[channel].head->state == kNodePaused
               ? 1
               : 0;
}

int MixerCanTakeChannel(int channel, std::int16_t priority) {
    if (!ValidChannel(channel)) {
        return 0;
    }
    return MixerIsChannelFree(channel) != 0 || priority >= gMixer.channels[channel].effective ? 1 : 0;
}

int MixerIsNodeActive(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr && IsActive(*node) ? 1 : 0;
}

int MixerIsNodeLooping(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr && IsActive(*node) && node->loop != 0 ? 1 : 0;
}

int MixerIsChannelLooping(int channel) {
    return ValidChannel(channel) && gMixer.channels[channel].head != nullptr
               ? MixerIsNodeLooping(gMixer.channels[channel].head->id)
               : 0;
}

int MixerIsNodePaused(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr && node->state == kNodePaused ? 1 : 0;
}

int MixerFindFreeChannel() {
    // Counts down, so the highest free channel is taken first.
    for (int c = gMixer.channelCount - 1; c >= 0; --c) {
        if (gMixer.channels[c].head == nullptr) {
            return c;
        }
    }
    return -1;
}

std::uint16_t GetNodeChannel(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->channel : kNoChannel;
}

std::uint32_t GetNodeSampleId(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->sampleId : 0;
}

MemHandle GetNodeSampleHandle(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->sampleHandle : 0;
}

std::uintptr_t GetNodeUserWordA(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->userWordA : 0;
}

std::uintptr_t GetNodeUserWordB(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->userWordB : 0;
}

SoundSample* GetNodeLockedHeader(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->lockedHeader : nullptr;
}

SoundNodeState GetNodeState(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    return node != nullptr ? node->state : kNodeFree;
}

std::uint32_t GetNodeLengthMs(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    if (node == nullptr || node->rate == 0) {
        return 0;
    }
    // The 64-bit product matters from about 4.29 million frames, some 97 seconds at 44100 Hz.
    return std::uint32_t(std::uint64_t(node->frames) * 1000 / node->rate);
}

std::uint32_t GetNodePosition(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    if (node == nullptr) {
        return 0;
    }
    switch (node->state) {
    // Done nodes answer their full length, and that includes a node in its end callback. A queued
    // one falls to the default, 0.
    case kNodeFree:
    case kNodeEnded:
    case kNodeStopped:
    case kNodeFailed:
        return node->frames;
    case kNodePlaying:
    case kNodePaused: {
        std::uint32_t play = 0;
        std::uint32_t frameSize = FrameSize(*node);
        if (frameSize == 0 || GetDirectSoundBufferPosition(node->data, &play, nullptr) == 0) {
            return 0;
        }
        // Byte 8820 of 16-bit stereo is frame 8820 / 4 = 2205, held to the sample's length.
        return std::min(play / frameSize, node->frames);
    }
    default:
        return 0;
    }
}

std::uint32_t GetNodePositionMs(std::uint32_t nodeId) {
    SoundNode* node = FindNode(nodeId);
    if (node == nullptr || node->rate == 0) {
        return 0;
    }
    return std::uint32_t(std::uint64_t(GetNodePosition(nodeId)) * 1000 / node->rate);
}

std::uint32_t GetChannelHeadNode(int channel) {
    return ValidChannel(channel) && gMixer.channels[channel].head != nullptr ? gMixer.channels[channel].head->id : 0;
}

int GetChannelNodeCount(int channel) {
    return ValidChannel(channel) ? gMixer.channels[channel].count : 0;
}

int GetFreeNodeCount() {
    int n = 0;
    for (SoundNode* node = gMixer.freeList; node != nullptr; node = node->next) {
        ++n;
    }
    return n;
}

// ---- Levels ----

int ApplyChannelLevels(int channel, int level, int pan) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    SoundNode* head = gMixer.channels[channel].head;
    // With nothing to set this is success: the channel keeps its levels and StartHead sends them
    // when a sound begins.
    if (GetSoundDeviceKind() != kSoundDeviceDirectSound || head == nullptr) {
        return 0;
    }
    SetDirectSoundBufferPan(head->data, PanToDevicePan(pan));
    return SetDirectSoundBufferVolume(head->data, LevelToAttenuation(level)) != 0 ? 0 : 1;
}

int SetChannelVolume(int channel, int volume) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    // Kept in the channel and not in the sound, so it carries over to whatever plays there next.
    gMixer.channels[channel].volume = std::uint16_t(std::clamp(volume, 0, kFullVolume));
    return ApplyLevels(channel);
}

int GetChannelVolume(int channel) {
    return ValidChannel(channel) ? gMixer.channels[channel].volume : 0;
}

int SetChannelFadeVolume(int channel, int volume) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    gMixer.channels[channel].fadeVolume = std::uint16_t(std::clamp(volume, 0, kFullVolume));
    return ApplyLevels(channel);
}

int GetChannelFadeVolume(int channel) {
    return ValidChannel(channel) ? gMixer.channels[channel].fadeVolume : 0;
}

int SetChannelPan(int channel, int pan) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    gMixer.channels[channel].pan = std::int16_t(std::clamp(pan, -512, 512));
    return ApplyLevels(channel);
}

int GetChannelPan(int channel) {
    return ValidChannel(channel) ? gMixer.channels[channel].pan : 0;
}

int SetChannelFadeVolumeAndPan(int channel, int volume, int pan) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    gMixer.channels[channel].fadeVolume = std::uint16_t(std::clamp(volume, 0, kFullVolume));
    gMixer.channels[channel].pan = std::int16_t(std::clamp(pan, -512, 512));
    return ApplyLevels(channel);
}

void SetAllChannelVolumes(int volume) {
    for (int c = 0; c < kMixerChannels; ++c) {
        SetChannelVolume(c, volume);
    }
}

void SetSoundVolumeSetting(int value) {
    // A setting of 256 is full volume; 128 gives 512.
    SetAllChannelVolumes(value * kFullVolume / 256);
}

int SetChannelPriorityBias(int channel, std::int16_t bias) {
    if (!ValidChannel(channel)) {
        return 1;
    }
    gMixer.channels[channel].bias = bias;
    // Takes effect on sounds already queued, so the next play on the channel is compared with the
    // new value.
    RecomputePriority(gMixer.channels[channel]);
    return 0;
}

std::int16_t GetChannelPriorityBias(int channel) {
    return ValidChannel(channel) ? gMixer.channels[channel].bias : kNoPriority;
}

std::int16_t GetChannelPriority(int channel) {
    if (!ValidChannel(channel) || gMixer.channels[channel].head == nullptr) {
        return kNoPriority;
    }
    return gMixer.channels[channel].effective;
}

std::uint16_t GetChannelResult(int channel) {
    return ValidChannel(channel) ? gMixer.channels[channel].result : 0;
}

std::uint16_t SetChannelResult(int channel, std::uint16_t word) {
    if (!ValidChannel(channel)) {
        return 0;
    }
    std::uint16_t previous = gMixer.channels[channel].result;
    gMixer.channels[channel].result = word;
    return previous;
}

// ---- SoundParams ----

SoundParams& CurrentSoundParams() {
    return gMixer.params;
}

namespace {
// The setters below answer the old value through this, so a caller can set a field for one play
// and put it back.
template <typename T> T Exchange(T& field, T value) {
    T previous = field;
    field = value;
    return previous;
}
} // namespace

std::uint16_t GetSoundAppend() {
    return gMixer.params.append;
}
std::uint16_t SetSoundAppend(std::uint16_t on) {
    return Exchange(gMixer.params.append, on);
}
std::uint32_t GetSoundSampleId() {
    return gMixer.params.sampleId;
}
std::uint32_t SetSoundSampleId(std::uint32_t id) {
    return Exchange(gMixer.params.sampleId, id);
}
MemHandle GetSoundSampleHandle() {
    return gMixer.params.sampleHandle;
}
MemHandle SetSoundSampleHandle(MemHandle sample) {
    return Exchange(gMixer.params.sampleHandle, sample);
}
SoundSample* GetSoundLockedHeader() {
    return gMixer.params.lockedHeader;
}
// With MixerPlayData, a header set here is unlocked by the mixer after the sound or on refusal, so
// the caller must hold one lock for it.
SoundSample* SetSoundLockedHeader(SoundSample* header) {
    return Exchange(gMixer.params.lockedHeader, header);
}
std::uint16_t GetSoundLoop() {
    return gMixer.params.loop;
}
std::uint16_t SetSoundLoop(std::uint16_t on) {
    return Exchange(gMixer.params.loop, on);
}
std::uint32_t GetSoundLoopStart() {
    return gMixer.params.loopStart;
}
std::uint32_t SetSoundLoopStart(std::uint32_t frame) {
    return Exchange(gMixer.params.loopStart, frame);
}
std::uint32_t GetSoundLoopLength() {
    return gMixer.params.loopLength;
}
std::uint32_t SetSoundLoopLength(std::uint32_t frames) {
    return Exchange(gMixer.params.loopLength, frames);
}
std::uint16_t GetSoundFreeWhenDone() {
    return gMixer.params.freeWhenDone;
}
// Hands the sample over to the mixer, which frees it when the node is released.
std::uint16_t SetSoundFreeWhenDone(std::uint16_t on) {
    return Exchange(gMixer.params.freeWhenDone, on);
}
std::int16_t GetSoundPriority() {
    return gMixer.params.priority;
}
// Copied into the node at play time, so a change leaves sounds already queued alone.
std::int16_t SetSoundPriority(std::int16_t priority) {
    return Exchange(gMixer.params.priority, priority);
}
std::uintptr_t GetSoundUserWordA() {
    return gMixer.params.userWordA;
}
std::uintptr_t SetSoundUserWordA(std::uintptr_t word) {
    return Exchange(gMixer.params.userWordA, word);
}
std::uintptr_t GetSoundUserWordB() {
    return gMixer.params.userWordB;
}
std::uintptr_t SetSoundUserWordB(std::uintptr_t word) {
    return Exchange(gMixer.params.userWordB, word);
}
NodeEndCallback GetSoundEndCallback() {
    return gMixer.params.endCallback;
}
NodeEndCallback SetSoundEndCallback(NodeEndCallback callback) {
    return Exchange(gMixer.params.endCallback, callback);
}
