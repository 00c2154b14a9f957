// The command layer of the media stand-ins: a table of open devices reached by id (command messages) or
// by alias (command strings), the sequencer over the synthesiser, the cdaudio device over the track files
// of a CD folder, and the auxiliary CD volumes.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "platform/internal.h"
#include "platform/media.h"
#include "platform/media_internal.h"
#include "platform/request_log.h"
#include "platform/system.h"

namespace platform {

namespace {

using detail::PcmOutput;
using detail::TrackReader;
using testing::MediaSource;

// An alias that is a number from 667 to 692 picks CD drive 0 to 25 in CdOpen; any other alias gets
// drive 0.
constexpr std::uint32_t kCdAliasBase = 667;
constexpr std::uint32_t kMaxTrack = 99;

std::string Lower(std::string s) {
    for (char& c : s) {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // above 127 can have.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

struct CdTrack {
    std::uint32_t number = 0;
    std::string path;
    std::uint32_t lengthMs = 0;
};

// One record serves both kinds of device, and sequencer tells them apart: mciSendCommand works on
// sequencers only, mciSendString on CD devices only. The position is not ticked forward but worked
// out from positionMs and playStartMs, so code that moves positionMs during play has to restart
// playStartMs as well.
struct Device {
    bool sequencer = false;
    std::string alias;
    HWND notifyWindow = 0;
    bool notifyPending = false;
    bool playing = false;
    bool paused = false;
    std::uint32_t positionMs = 0; // where play stands at playStartMs (within the track for the CD)
    std::uint32_t playStartMs = 0;
    PcmOutput output{MediaSource::kMidi};

    // Sequencer.
    std::uint32_t durationMs = 0;

    // CD.
    std::uint32_t drive = 0;
    bool tmsf = false;
    std::string root;
    std::uint32_t firstAudio = 1;
    std::uint32_t trackCount = 0;
    std::vector<CdTrack> tracks; // index = number - 1; the data track has no file
    std::uint32_t track = 1;     // current track
    std::uint32_t toTrack = 0;   // play stops at this track's start; 0: the end of the disc
    std::unique_ptr<TrackReader, detail::TrackReaderDeleter> reader;
    // The track the reader has open, 0 for none; it lets PrepareReader seek within an open file
    // instead of opening it again.
    std::uint32_t readerTrack = 0;
    std::vector<std::int16_t> block;
};

struct State {
    std::map<std::uint32_t, std::unique_ptr<Device>> devices;
    // Starts at 1 because FindByAlias answers 0 for no device.
    std::uint32_t nextId = 1;
    std::uint32_t midiDevices = 1;
    bool auxVolumeControl = true;
    std::vector<std::uint32_t> auxVolume; // per CD drive
    bool inService = false;
};
State gMedia;

std::uint32_t Now() {
    return TimeMs();
}

Device* FindById(std::uint32_t id) {
    auto it = gMedia.devices.find(id);
    return it != gMedia.devices.end() ? it->second.get() : nullptr;
}

std::uint32_t FindByAlias(const std::string& alias) {
    for (auto& [id, d] : gMedia.devices) {
        // Sequencers are opened without an alias and are passed over here, so command strings
        // cannot reach them.
        if (!d->alias.empty() && detail::SameIgnoringCase(d->alias, alias)) {
            return id;
        }
    }
    return 0;
}

// Sends at most one message for each arming, and does nothing when none is pending. That is why
// stop, seek and close can call it without checking first.
void Notify(Device& d, std::uint32_t id, std::uint32_t code) {
    if (d.notifyPending) {
        d.notifyPending = false;
        if (d.notifyWindow != 0) {
            PostMessage(d.notifyWindow, MM_MCINOTIFY, WPARAM(code), LPARAM(id));
        }
    }
}

void ArmNotify(Device& d, std::uint32_t id, HWND window) {
    // The earlier waiter is told before its window is overwritten below.
    Notify(d, id, MCI_NOTIFY_SUPERSEDED);
    d.notifyWindow = window;
    d.notifyPending = window != 0;
}

// Where play stands now.
std::uint32_t Position(const Device& d) {
    if (!d.playing) {
        return d.positionMs;
    }
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // The result can run past the end of the track or piece until the next service call deals with
    // it.
    return d.positionMs + (Now() - d.playStartMs);
}

void StartClock(Device& d) {
    d.playing = true;
    d.paused = false;
    d.playStartMs = Now();
    d.output.Start();
}

void StopClock(Device& d) {
    // Must be read while playing is still true; afterwards Position would leave out the time since
    // playStartMs.
    d.positionMs = Position(d);
    d.playing = false;
    d.output.Stop();
}

// ---- CD folders ----

std::vector<Volume> CdVolumes() {
    std::vector<Volume> all = ListVolumes();
    std::vector<Volume> cds;
    // A drive number is an index into this filtered list, so it counts removable volumes only.
    std::copy_if(all.begin(), all.end(), std::back_inserter(cds), [](const Volume& v) { return v.removable; });
    return cds;
}

// Only ever grows the list, so volumes already set are kept. A new drive starts at full volume in
// both 16-bit halves.
void EnsureAuxVolumes(std::size_t drives) {
    if (gMedia.auxVolume.size() < drives) {
        gMedia.auxVolume.resize(drives, 0xFFFFFFFFu);
    }
}

bool DirExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tracks of a folder: a missing Track01 means a data disc whose first track holds the data; the
// count ends at the first missing or unreadable track.
void ScanTracks(Device& d) {
    d.tracks.clear();
    d.trackCount = 0;
    std::map<std::uint32_t, std::string> files;
    if (DIR* dir = opendir(d.root.c_str()); dir != nullptr) {
        while (dirent* e = readdir(dir)) {
            std::uint32_t n = CdTrackNumberOfFile(e->d_name);
            // The name is joined straight onto root, so root has to end with a slash.
            std::string path = d.root + e->d_name;
            struct stat st {};
            if (n != 0 && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                auto [it, added] = files.emplace(n, path);
                // readdir gives no fixed order, hence the comparison: of track02.ogg and
                // track02.wav the first is kept whichever turns up first.
                if (!added && path < it->second) {
                    it->second = path; // the same number twice: the first name in order wins, every run
                }
            }
        }
        closedir(dir);
    }
    d.firstAudio = files.count(1) != 0 ? 1 : 2;
    if (d.firstAudio == 2) {
        // A placeholder without a path keeps index = number - 1 true for the tracks after it.
        // Files 2, 3 and 5 give the data track, 2 and 3, a count of 3; an empty folder gives a
        // count of 1.
        d.tracks.push_back(CdTrack{1, "", 0});
    }
    for (std::uint32_t n = d.firstAudio; n <= kMaxTrack; ++n) {
        auto it = files.find(n);
        if (it == files.end()) {
            break;
        }
        std::unique_ptr<TrackReader, detail::TrackReaderDeleter> reader(detail::TrackOpenFile(it->second));
        if (!reader) {
            break;
        }
        d.tracks.push_back(CdTrack{n, it->second, detail::TrackLengthMs(reader.get())});
    }
    d.trackCount = std::uint32_t(d.tracks.size());
}

// Looks at the folder afresh on each call, unlike the track list, which is read once when the
// device is opened.
bool MediaPresent(const Device& d) {
    return !d.root.empty() && DirExists(d.root);
}

const CdTrack* TrackOf(const Device& d, std::uint32_t n) {
    // Track numbers start at 1; testing for 0 first keeps n - 1 from wrapping.
    if (n < 1 || n > d.tracks.size()) {
        return nullptr;
    }
    return &d.tracks[n - 1];
}

// There are 75 frames to the second. Track 3 at 83500 ms gives 1 minute, 23 seconds and 500 * 75 /
// 1000 = 37 frames: "03:01:23:37". The remainders by 100 keep track and minutes to two digits.
std::string Tmsf(std::uint32_t track, std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", track % 100, (ms / 60000) % 100, ms % 60000 / 1000,
                  ms % 1000 * 75 / 1000);
    return text;
}

std::string Msf(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", (ms / 60000) % 100, ms % 60000 / 1000, ms % 1000 * 75 / 1000);
    return text;
}

// "TT[:MM[:SS[:FF]]]" in tmsf, a plain number of ms otherwise.
bool ParsePosition(const Device& d, const std::string& text, std::uint32_t& track, std::uint32_t& ms) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (count < 4) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        std::uint32_t v = 0;
        // The limit ends a number once it reaches 1000000, well before 32 bits overflow. A further
        // digit is then refused by the colon test below.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 1000000) {
            v = v * 10 + std::uint32_t(text[i++] - '0');
        }
        parts[count++] = v;
        if (i == text.size()) {
            break;
        }
        if (text[i++] != ':') {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    if (!d.tmsf) {
        // Milliseconds from the start of the disc.
        if (count != 1) {
            return false;
        }
        // Walks the audio tracks, taking off each length until the rest falls inside one. With
        // track 2 of 200000 ms and track 3 of 180000 ms, 250000 becomes track 3 at 50000. A
        // position at or past the end of the disc is refused.
        std::uint32_t left = parts[0];
        for (const CdTrack& t : d.tracks) {
            if (t.path.empty()) {
                continue;
            }
            if (left < t.lengthMs) {
                track = t.number;
                ms = left;
                return true;
            }
            left -= t.lengthMs;
        }
        return false;
    }
    track = parts[0];
    // The reverse of Tmsf, rounded down: "03:01:23:37" gives 83000 + 37 * 1000 / 75 = 83493 ms.
    // Only the track number is checked afterwards, not whether the time lies within the track.
    ms = (parts[1] * 60 + parts[2]) * 1000 + parts[3] * 1000 / 75;
    return TrackOf(d, track) != nullptr;
}

// Readies the reader for the current track at positionMs, opening a file only when the track has
// changed or none is open. It fails for the data track, which has no file.
bool PrepareReader(Device& d) {
    const CdTrack* t = TrackOf(d, d.track);
    if (t == nullptr || t->path.empty()) {
        return false;
    }
    if (d.readerTrack != d.track || !d.reader) {
        d.reader.reset(detail::TrackOpenFile(t->path));
        d.readerTrack = d.reader ? d.track : 0;
    }
    // The seek is held to the track's length, since ParsePosition lets a longer time through.
    return d.reader != nullptr && detail::TrackSeekMs(d.reader.get(), std::min(d.positionMs, t->lengthMs));
}

std::uint32_t CdPlay(Device& d, std::uint32_t id, bool hasFrom, std::uint32_t fromTrack, std::uint32_t fromMs,
                     bool hasTo, std::uint32_t toTrack, HWND notify) {
    if (!MediaPresent(d)) {
        return MCIERR_DEVICE_NOT_READY;
    }
    if (hasFrom) {
        if (RequestLogOn()) {
            RequestLogAdd("track", std::to_string(fromTrack), TrackOf(d, fromTrack) != nullptr);
        }
        d.track = fromTrack;
        d.positionMs = fromMs;
    } else {
        // A running play is brought up to date here, because StartClock below starts counting from
        // zero again.
        d.positionMs = Position(d);
    }
    if (hasTo) {
        // The stop has to lie after the current track. One past the last track is allowed and
        // means the end of the disc.
        if (toTrack <= d.track || toTrack > d.trackCount + 1) {
            return MCIERR_OUTOFRANGE;
        }
        d.toTrack = toTrack;
    } else if (hasFrom) {
        // A new start without a stop runs to the end of the disc. With neither given, the earlier
        // stop stays, so a resumed play still ends where it was first told to.
        d.toTrack = 0;
    }
    if (!PrepareReader(d)) {
        return MCIERR_HARDWARE;
    }
    d.output = PcmOutput(MediaSource::kCd);
    StartClock(d);
    // Armed only once play has started, so a refused command leaves an earlier notification in
    // place.
    if (notify != 0) {
        ArmNotify(d, id, notify);
    }
    return 0;
}

float AuxGain(std::uint32_t drive, bool right) {
    if (drive >= gMedia.auxVolume.size()) {
        return 1.0f;
    }
    std::uint32_t v = gMedia.auxVolume[drive];
    // The low 16 bits are the left volume and the high 16 the right: 0x8000FFFF gives 1.0 on the
    // left and about 0.5 on the right.
    return float(right ? v >> 16 : v & 0xFFFF) / 65535.0f;
}

// Renders what the output is owed, then follows the track's end (into the next track, or the stop).
void ServiceCd(Device& d, std::uint32_t id) {
    if (!d.playing) {
        return;
    }
    if (d.reader) {
        std::uint32_t due = d.output.FramesDue();
        if (due > detail::kMaxBlockFrames) {
            // Far behind: the sound skips to where play stands.
            std::uint32_t pos = Position(d);
            std::uint32_t back = detail::kMaxBlockFrames * 1000 / detail::kMediaRate;
            // Goes back by one block from where play stands, so that the block read next ends at
            // the present position; near the start of the track it begins at 0.
            detail::TrackSeekMs(d.reader.get(), pos > back ? pos - back : 0);
            due = detail::kMaxBlockFrames;
        }
        d.block.clear();
        std::size_t got = detail::TrackRead(d.reader.get(), d.block, due);
        d.output.Write(d.block, got, AuxGain(d.drive, false), AuxGain(d.drive, true));
    }
    // One late call may have to pass several short tracks, so this loops; the guard bounds it by
    // the highest track number.
    for (int guard = 0; d.playing && guard < int(kMaxTrack); ++guard) {
        const CdTrack* t = TrackOf(d, d.track);
        std::uint32_t pos = Position(d);
        if (t == nullptr || pos < t->lengthMs) {
            break;
        }
        // The track is over: the play goes on with the next one unless it ends here.
        std::uint32_t over = pos - t->lengthMs;
        // toTrack is where play stops, so the track before it is the last one heard. A toTrack of
        // 0 matches no track and leaves only the end of the disc.
        bool last = d.track >= d.trackCount || d.track + 1 == d.toTrack;
        if (last) {
            d.positionMs = t->lengthMs;
            d.playing = false;
            d.output.Stop();
            Notify(d, id, MCI_NOTIFY_SUCCESSFUL);
            break;
        }
        d.track += 1;
        // The time past the end is carried over so that play does not drift: 30 ms beyond one
        // track starts the next at 30 ms.
        d.positionMs = over;
        d.playStartMs = Now();
        if (!PrepareReader(d)) {
            d.playing = false;
            d.output.Stop();
            Notify(d, id, MCI_NOTIFY_FAILURE);
        }
    }
}

void ServiceSequencer(Device& d, std::uint32_t id) {
    if (!d.playing) {
        return;
    }
    std::uint32_t pos = Position(d);
    // A true answer is taken as the end of the piece. The position is then set to the full
    // duration, whatever the clock had reached.
    if (detail::SequencerService(d.output, pos, d.durationMs)) {
        detail::SequencerStop();
        d.positionMs = d.durationMs;
        d.playing = false;
        d.output.Stop();
        Notify(d, id, MCI_NOTIFY_SUCCESSFUL);
    }
}

// The notification goes out while the record still exists. Erasing it destroys the Device and its
// reader, so a caller holding a reference must not touch it afterwards; both command functions
// return at once.
void CloseDevice(std::uint32_t id) {
    Device* d = FindById(id);
    if (d == nullptr) {
        return;
    }
    Notify(*d, id, MCI_NOTIFY_ABORTED);
    d->output.Stop();
    if (d->sequencer) {
        detail::SequencerUnload();
    }
    gMedia.devices.erase(id);
}

// ---- Sequencer commands ----

std::uint32_t SequencerOpen(std::uint32_t flags, MciParms& p) {
    if ((flags & MCI_OPEN_TYPE) == 0 || !detail::SameIgnoringCase(p.deviceType, "sequencer")) {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    if ((flags & MCI_OPEN_ELEMENT) == 0 || p.elementName.empty()) {
        return MCIERR_MISSING_PARAMETER;
    }
    if (gMedia.midiDevices == 0) {
        return MCIERR_HARDWARE;
    }
    for (auto& [id, d] : gMedia.devices) {
        if (d->sequencer) {
            return MCIERR_DEVICE_OPEN; // one synthesiser
        }
    }
    std::ifstream in(HostPath(p.elementName), std::ios::binary);
    // Logged before the test below, so that a missing file is recorded too.
    RequestLogAdd("file", p.elementName, bool(in));
    if (!in) {
        return MCIERR_FILE_NOT_FOUND;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint32_t duration = 0;
    // Loading comes before the device is made, so a file that cannot be played leaves no entry in
    // the table and uses up no id.
    if (!detail::SequencerLoad(bytes, duration)) {
        return MCIERR_INVALID_FILE;
    }
    auto d = std::make_unique<Device>();
    d->sequencer = true;
    d->durationMs = duration;
    std::uint32_t id = gMedia.nextId++;
    gMedia.devices[id] = std::move(d);
    p.deviceId = id;
    return 0;
}

std::uint32_t SequencerCommand(std::uint32_t id, Device& d, std::uint32_t message, std::uint32_t flags, MciParms* p) {
    // Without the flag or the parameters there is no window to tell, and 0 leaves the notification
    // alone.
    HWND notify = (flags & MCI_NOTIFY) != 0 && p != nullptr ? p->callback : 0;
    switch (message) {
    case MCI_PLAY: {
        // Without MCI_FROM play goes on from where it stands, whether paused, stopped or still
        // running.
        std::uint32_t from = (flags & MCI_FROM) != 0 && p != nullptr ? p->from : Position(d);
        if (from > d.durationMs) {
            return MCIERR_OUTOFRANGE;
        }
        bool restart = (flags & MCI_FROM) != 0 || !d.paused;
        // Has to come before positionMs is set, because StopClock writes the old position there.
        if (d.playing) {
            StopClock(d);
        }
        d.positionMs = from;
        detail::SequencerStart(restart && from == 0 ? 0 : from);
        StartClock(d);
        if (notify != 0) {
            ArmNotify(d, id, notify);
        }
        return 0;
    }
    case MCI_STOP:
        if (d.playing) {
            StopClock(d);
        }
        d.paused = false;
        detail::SequencerStop();
        // Stop ends the pending notification as aborted, while pause below leaves it armed for the
        // play that resumes.
        Notify(d, id, MCI_NOTIFY_ABORTED);
        return 0;
    case MCI_PAUSE:
        if (d.playing) {
            StopClock(d);
            d.paused = true;
            detail::SequencerStop();
        }
        return 0;
    case MCI_CLOSE:
        CloseDevice(id);
        return 0;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

// ---- Command strings ----

void Reply(char* reply, std::size_t size, const std::string& text) {
    if (reply != nullptr && size > 0) {
        // A long text is cut to leave room for the closing zero: "12" in a buffer of 2 becomes
        // "1".
        std::size_t n = std::min(text.size(), size - 1);
        std::memcpy(reply, text.data(), n);
        reply[n] = '\0';
    }
}

std::uint32_t CdOpen(const std::vector<std::string>& words, HWND) {
    // open cdaudio [shareable] [alias NAME]
    if (words.size() < 2 || Lower(words[1]) != "cdaudio") {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    std::string alias;
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::string w = Lower(words[i]);
        if (w == "shareable") {
            continue;
        }
        if (w == "alias" && i + 1 < words.size()) {
            alias = words[++i];
            continue;
        }
        // Also reached by a closing "alias" with no name after it.
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (alias.empty()) {
        // The default name lets later commands say "cdaudio", and makes a second open without an
        // alias a duplicate.
        alias = "cdaudio";
    }
    if (FindByAlias(alias) != 0) {
        return MCIERR_DUPLICATE_ALIAS;
    }
    std::uint32_t drive = 0;
    char* end = nullptr;
    unsigned long number = std::strtoul(alias.c_str(), &end, 10);
    // The whole alias has to be a number: "668" picks drive 1, while "668x" stays with drive 0.
    if (end != nullptr && *end == '\0' && number >= kCdAliasBase && number < kCdAliasBase + 26) {
        drive = std::uint32_t(number - kCdAliasBase);
    }
    std::vector<Volume> cds = CdVolumes();
    if (drive >= cds.size()) {
        return MCIERR_HARDWARE;
    }
    EnsureAuxVolumes(cds.size());
    auto d = std::make_unique<Device>();
    d->alias = alias;
    d->drive = drive;
    d->root = cds[drive].root;
    d->output = PcmOutput(MediaSource::kCd);
    // The folder is read only here, so tracks added later are not seen until the device is opened
    // again.
    ScanTracks(*d);
    gMedia.devices[gMedia.nextId++] = std::move(d);
    return 0;
}

std::uint32_t CdStatus(Device& d, const std::vector<std::string>& w, char* reply, std::size_t size) {
    std::string what;
    // The first two words are the verb and the alias; the rest is joined with single spaces in
    // lower case, so one comparison covers the whole question.
    for (std::size_t i = 2; i < w.size(); ++i) {
        what += (i > 2 ? " " : "") + Lower(w[i]);
    }
    if (what == "media present") {
        Reply(reply, size, MediaPresent(d) ? "true" : "false");
        return 0;
    }
    if (what == "ready") {
        Reply(reply, size, MediaPresent(d) ? "true" : "false");
        return 0;
    }
    if (what == "mode") {
        Reply(reply, size, !MediaPresent(d) ? "not ready" : d.playing ? "playing" : d.paused ? "paused" : "stopped");
        return 0;
    }
    // The questions above have an answer even for an empty drive; those below need the folder.
    if (!MediaPresent(d)) {
        return MCIERR_DEVICE_NOT_READY;
    }
    if (what == "number of tracks") {
        Reply(reply, size, std::to_string(d.trackCount));
        return 0;
    }
    if (what == "current track") {
        Reply(reply, size, std::to_string(d.track));
        return 0;
    }
    if (what == "position") {
        std::uint32_t pos = Position(d);
        if (d.tmsf) {
            Reply(reply, size, Tmsf(d.track, pos));
        } else {
            // In milliseconds the answer counts from the start of the disc, so the lengths of the
            // earlier tracks are added. The data track has length 0 and adds nothing, in line with
            // ParsePosition.
            std::uint32_t before = 0;
            for (const CdTrack& t : d.tracks) {
                if (t.number < d.track) {
                    before += t.lengthMs;
                }
            }
            Reply(reply, size, std::to_string(before + pos));
        }
        return 0;
    }
    if (what.rfind("length track ", 0) == 0) {
        char* end = nullptr;
        // 13 is the length of "length track ". Anything but a plain number after it, or a track
        // without a file, is out of range.
        unsigned long n = std::strtoul(what.c_str() + 13, &end, 10);
        const CdTrack* t = end != nullptr && *end == '\0' ? TrackOf(d, std::uint32_t(n)) : nullptr;
        if (t == nullptr || t->path.empty()) {
            return MCIERR_OUTOFRANGE;
        }
        Reply(reply, size, d.tmsf ? Msf(t->lengthMs) : std::to_string(t->lengthMs));
        return 0;
    }
    if (what == "length") {
        std::uint32_t total = 0;
        for (const CdTrack& t : d.tracks) {
            total += t.lengthMs;
        }
        Reply(reply, size, d.tmsf ? Msf(total) : std::to_string(total));
        return 0;
    }
    return MCIERR_UNRECOGNIZED_KEYWORD;
}

std::uint32_t CdCommand(std::uint32_t id, Device& d, const std::vector<std::string>& w, char* reply, std::size_t size,
                        HWND notify) {
    std::string verb = Lower(w[0]);
    if (verb == "close") {
        CloseDevice(id);
        return 0;
    }
    if (verb == "status") {
        return CdStatus(d, w, reply, size);
    }
    if (verb == "set") {
        std::string rest;
        for (std::size_t i = 2; i < w.size(); ++i) {
            rest += (i > 2 ? " " : "") + Lower(w[i]);
        }
        if (rest == "time format tmsf") {
            d.tmsf = true;
            return 0;
        }
        if (rest == "time format milliseconds" || rest == "time format ms") {
            d.tmsf = false;
            return 0;
        }
        if (rest == "door open" || rest == "door closed") {
            return MCIERR_UNSUPPORTED_FUNCTION; // a folder has no door
        }
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (verb == "capability") {
        if (w.size() == 4 && Lower(w[2]) == "can" && Lower(w[3]) == "eject") {
            Reply(reply, size, "false");
            return 0;
        }
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (verb == "stop") {
        if (d.playing) {
            StopClock(d);
        }
        Notify(d, id, MCI_NOTIFY_ABORTED);
        return 0;
    }
    if (verb == "seek") {
        std::uint32_t track = 0, ms = 0;
        if (w.size() != 4 || Lower(w[2]) != "to" || !ParsePosition(d, w[3], track, ms)) {
            return MCIERR_OUTOFRANGE;
        }
        // The clock is stopped before the new position is stored, since StopClock writes the old
        // one. The device stays stopped after a seek, and a play without "from" starts at the new
        // place.
        if (d.playing) {
            StopClock(d);
        }
        Notify(d, id, MCI_NOTIFY_ABORTED);
        d.track = track;
        d.positionMs = ms;
        return 0;
    }
    if (verb == "play") {
        bool hasFrom = false, hasTo = false;
        std::uint32_t fromTrack = 0, fromMs = 0, toTrack = 0, toMs = 0;
        for (std::size_t i = 2; i < w.size(); ++i) {
            std::string k = Lower(w[i]);
            if ((k == "from" || k == "to") && i + 1 < w.size()) {
                std::uint32_t t = 0, m = 0;
                // "to" may also name one past the last track, which ParsePosition refuses because
                // no such track exists. With 12 tracks in tmsf, "to 13" fails there but matches
                // here, and t already holds 13.
                if (!ParsePosition(d, w[++i], t, m) && !(k == "to" && std::to_string(d.trackCount + 1) == w[i])) {
                    return MCIERR_OUTOFRANGE;
                }
                if (k == "from") {
                    hasFrom = true;
                    fromTrack = t;
                    fromMs = m;
                } else {
                    hasTo = true;
                    // A t of 0 means that the position named no track, so the stop becomes the end
                    // of the disc.
                    toTrack = t == 0 ? d.trackCount + 1 : t;
                    toMs = m;
                }
                continue;
            }
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        if (hasTo && toMs != 0) {
            return MCIERR_UNSUPPORTED_FUNCTION; // plays end at a track's start
        }
        return CdPlay(d, id, hasFrom, fromTrack, fromMs, hasTo, toTrack, notify);
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}

} // namespace

std::uint32_t CdTrackNumberOfFile(const std::string& fileName) {
    std::string name = Lower(fileName);
    static const char* const kExtensions[] = {".wav", ".flac", ".ogg", ".aiff"};
    // The length is tested first so that the two digits and the extension can be read.
    // "Track07.OGG" gives 7, while "track7.wav" and "track00.wav" give 0.
    if (name.size() < 8 || name.compare(0, 5, "track") != 0 || !std::isdigit(static_cast<unsigned char>(name[5])) ||
        !std::isdigit(static_cast<unsigned char>(name[6]))) {
        return 0;
    }
    std::string ext = name.substr(7);
    if (std::none_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; })) {
        return 0;
    }
    std::uint32_t n = std::uint32_t((name[5] - '0') * 10 + (name[6] - '0'));
    return n >= 1 && n <= kMaxTrack ? n : 0;
}

std::string CdDriveRoot(std::uint32_t drive) {
    std::vector<Volume> cds = CdVolumes();
    return drive < cds.size() ? cds[drive].root : std::string();
}

std::uint32_t mciSendCommand(std::uint32_t deviceId, std::uint32_t message, std::uint32_t flags, MciParms* parms) {
    // Open comes before the id lookup, as no device exists yet; the new id is handed back in the
    // parameters.
    if (message == MCI_OPEN) {
        return parms != nullptr ? SequencerOpen(flags, *parms) : MCIERR_MISSING_PARAMETER;
    }
    Device* d = FindById(deviceId);
    // CD devices share the same table of ids but are refused here.
    if (d == nullptr || !d->sequencer) {
        return MCIERR_INVALID_DEVICE_ID;
    }
    return SequencerCommand(deviceId, *d, message, flags, parms);
}

std::uint32_t mciSendString(const std::string& command, char* reply, std::size_t replySize, HWND callback) {
    // Emptied first, so a command that fails or has nothing to say leaves an empty string.
    Reply(reply, replySize, "");
    std::istringstream in(command);
    std::vector<std::string> words;
    bool notify = false;
    for (std::string w; in >> w;) {
        std::string k = Lower(w);
        // "wait" and "notify" are taken out wherever they stand, so the commands see only their
        // own words. "wait" does not make a play block.
        if (k == "wait") {
            continue;
        }
        if (k == "notify") {
            notify = true;
            continue;
        }
        words.push_back(w);
    }
    if (words.empty()) {
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    std::string verb = Lower(words[0]);
    if (verb == "open") {
        return CdOpen(words, callback);
    }
    if (verb == "sysinfo") {
        if (words.size() == 3 && Lower(words[1]) == "cdaudio" && Lower(words[2]) == "quantity") {
            Reply(reply, replySize, std::to_string(CdVolumes().size()));
            return 0;
        }
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (words.size() < 2) {
        return MCIERR_MISSING_PARAMETER;
    }
    std::uint32_t id = FindByAlias(words[1]);
    Device* d = FindById(id);
    // An unknown alias gives id 0, for which FindById finds nothing, so this one test covers it.
    if (d == nullptr || d->sequencer) {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    return CdCommand(id, *d, words, reply, replySize, notify ? callback : 0);
}

bool mciGetErrorString(std::uint32_t error, std::string& text) {
    static const std::map<std::uint32_t, const char*> kTexts = {
        {MCIERR_INVALID_DEVICE_ID, "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
        {MCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
        {MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
        {MCIERR_HARDWARE, "There is a problem with your media device. Make sure it is working correctly."},
        {MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI."},
        {MCIERR_DEVICE_OPEN, "The device name is already being used as an alias by this application."},
        {MCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one."},
        {MCIERR_UNSUPPORTED_FUNCTION, "The MCI device you are using does not support the specified command."},
        {MCIERR_FILE_NOT_FOUND, "Cannot find the specified file. Make sure the path and filename are correct."},
        {MCIERR_DEVICE_NOT_READY, "The device is not ready."},
        {MCIERR_OUTOFRANGE, "The specified parameter is out of range for the specified command."},
        {MCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application."},
        {MCIERR_INVALID_FILE, "The specified file cannot be played on the specified MCI device."},
    };
    auto it = kTexts.find(error);
    // An unknown code empties the text as well as answering false.
    text = it != kTexts.end() ? it->second : "";
    return it != kTexts.end();
}

std::uint32_t midiOutGetNumDevs() {
    return gMedia.midiDevices;
}

std::uint32_t auxGetNumDevs() {
    std::size_t n = CdVolumes().size();
    // Grows the volume list to match the drives. The volume functions below call this for their
    // range check, which also makes their index valid.
    EnsureAuxVolumes(n);
    return std::uint32_t(n);
}

std::uint32_t auxGetDevCaps(std::uint32_t deviceId, AUXCAPS& caps) {
    if (deviceId >= auxGetNumDevs()) {
        return MMSYSERR_BADDEVICEID;
    }
    caps.technology = AUXCAPS_CDAUDIO;
    caps.support = gMedia.auxVolumeControl ? AUXCAPS_VOLUME | AUXCAPS_LRVOLUME : 0;
    return MMSYSERR_NOERROR;
}

std::uint32_t auxGetVolume(std::uint32_t deviceId, std::uint32_t& volume) {
    if (deviceId >= auxGetNumDevs()) {
        return MMSYSERR_BADDEVICEID;
    }
    volume = gMedia.auxVolume[deviceId];
    return MMSYSERR_NOERROR;
}

std::uint32_t auxSetVolume(std::uint32_t deviceId, std::uint32_t volume) {
    if (deviceId >= auxGetNumDevs()) {
        return MMSYSERR_BADDEVICEID;
    }
    gMedia.auxVolume[deviceId] = volume;
    return MMSYSERR_NOERROR;
}

void MediaService() {
    // Stops a nested call from servicing the devices a second time while the first is still at
    // work.
    if (gMedia.inService) {
        return;
    }
    gMedia.inService = true;
    // The ids are copied and looked up again one by one, so a device closed in the meantime is
    // skipped and the walk does not depend on the map staying unchanged.
    std::vector<std::uint32_t> ids;
    for (auto& [id, d] : gMedia.devices) {
        ids.push_back(id);
    }
    for (std::uint32_t id : ids) {
        if (Device* d = FindById(id)) {
            if (d->sequencer) {
                ServiceSequencer(*d, id);
            } else {
                ServiceCd(*d, id);
            }
        }
    }
    detail::MovieService();
    gMedia.inService = false;
}

// Drops the devices without sending their pending notifications, and ids start again at 1.
void MediaReset() {
    for (auto& [id, d] : gMedia.devices) {
        d->output.Stop();
    }
    gMedia.devices.clear();
    gMedia.nextId = 1;
    gMedia.midiDevices = 1;
    gMedia.auxVolumeControl = true;
    gMedia.auxVolume.clear();
    gMedia.inService = false;
    detail::SequencerReset();
    detail::MovieReset();
}

namespace testing {
// A count of 0 makes opening a sequencer fail with MCIERR_HARDWARE.
void SetMidiDeviceCount(std::uint32_t count) {
    gMedia.midiDevices = count;
}
void SetCdVolumeControl(bool supported) {
    gMedia.auxVolumeControl = supported;
}
} // namespace testing

} // namespace platform
