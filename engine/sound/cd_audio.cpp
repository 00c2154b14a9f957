/*
 * Controls audio discs by formatting text commands for the cdaudio device and parsing its text
 * replies; volume takes a separate path through the system's auxiliary devices. CdCommand leaves
 * the answer in one shared buffer, so a reply has to be read before the next command goes out.
 * CdOpen comes first and hands out the alias the other calls take. Subtracting the alias base
 * gives the drive number again where a root directory or an auxiliary device is looked up.
 */
#include "engine/sound/cd_audio.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/paths.h"
#include "platform/media.h"

namespace {

struct CdState {
    char reply[kCdReplySize] = {};
    // Null stands for PlatformSender, so a freshly built state already talks to the platform's
    // device.
    CdSender sender = nullptr;
};
CdState gCd;

std::uint32_t PlatformSender(const std::string& command, char* reply, std::size_t replySize) {
    return platform::mciSendString(command, reply, replySize, 0);
}

// A run of decimal digits ending at the first other character; the text moves past it and one
// separator.
std::uint32_t ReadNumber(const char*& text) {
    std::uint32_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        v = v * 10 + std::uint32_t(*text - '0');
        ++text;
    }
    // The terminator is not stepped over, so reading on after a short reply gives 0 instead of
    // running past the text.
    if (*text != '\0') {
        ++text;
    }
    return v;
}

bool ReplyIs(const char* word) {
    return std::strcmp(gCd.reply, word) == 0;
}

} // namespace

void CdSetSender(CdSender sender) {
    gCd.sender = sender;
}

std::uint32_t CdCommand(const char* format, ...) {
    char command[256];
    va_list args;
    va_start(args, format);
    // Formatted once, so each try sends the same string; text beyond 255 characters is cut.
    std::vsnprintf(command, sizeof command, format, args);
    va_end(args);
    CdSender send = gCd.sender != nullptr ? gCd.sender : PlatformSender;
    std::uint32_t error = 0;
    for (int i = 0; i < kCdCommandTries; ++i) {
        // Cleared before each try, so text from an earlier command or try is not taken for this
        // one's answer.
        gCd.reply[0] = '\0';
        error = send(command, gCd.reply, sizeof gCd.reply);
        if (error == 0) {
            break;
        }
    }
    gCd.reply[sizeof gCd.reply - 1] = '\0';
    return error;
}

const char* CdReply() {
    return gCd.reply;
}

int CdOpen(std::uint16_t drive, std::uint16_t& alias) {
    if (CdCommand("sysinfo cdaudio quantity") != 0) {
        return 0;
    }
    const char* text = gCd.reply;
    // Parsed before the loop, whose commands overwrite the reply that text points into.
    std::uint32_t count = ReadNumber(text);
    if (count > kCdMaxDrives) {
        count = kCdMaxDrives;
    }
    if (drive >= count) {
        return 0;
    }
    // Each alias opens the next drive; the ones before the wanted drive are closed again.
    int ok = 0;
    // For drive 2, aliases 667 and 668 are opened and closed again and 669 is kept. The caller's
    // alias is written only on success.
    for (std::uint16_t n = 0; n <= drive; ++n) {
        std::uint16_t a = std::uint16_t(kCdAliasBase + n);
        if (CdCommand("open cdaudio shareable alias %d", a) != 0) {
            continue;
        }
        if (n != drive) {
            CdCommand("close %d", a);
            continue;
        }
        // The drive is kept only with a disc in it and the tmsf format accepted, since CdTimeText
        // writes and CdReadTmsf parses positions as track, minute, second and frame.
        if (CdCommand("status %d media present", a) == 0 && ReplyIs("true") &&
            CdCommand("set %d time format tmsf", a) == 0) {
            alias = a;
            ok = 1;
        } else {
            CdCommand("close %d", a);
        }
    }
    return ok;
}

int CdClose(std::uint16_t alias) {
    return CdCommand("close %d", alias) == 0 ? 1 : 0;
}

std::uint16_t CdTrackCount(std::uint16_t alias) {
    if (CdCommand("status %d number of tracks", alias) != 0) {
        return 0;
    }
    const char* text = gCd.reply;
    return std::uint16_t(ReadNumber(text));
}

std::uint32_t CdTrackLength(std::uint16_t alias, std::uint16_t track) {
    if (CdCommand("status %d length track %d", alias, track) != 0) {
        return 0;
    }
    return CdReadMsf(gCd.reply);
}

int CdPosition(std::uint16_t alias, std::uint16_t& track, std::uint32_t& ms) {
    if (CdCommand("status %d position", alias) != 0) {
        return 0;
    }
    CdReadTmsf(gCd.reply, track, ms);
    return 1;
}

int CdSeek(std::uint16_t alias, std::uint16_t track, std::uint32_t ms) {
    return CdCommand("seek %d to %s", alias, CdTimeText(track, ms).c_str()) == 0 ? 1 : 0;
}

int CdPlay(std::uint16_t alias, std::uint16_t track, std::uint32_t ms, bool toEnd) {
    std::string from = CdTimeText(track, ms);
    std::uint32_t error = 0;
    // Track 3 of 10 plays from 03:00:00:00 to 4, ending where track 4 starts. The last track has
    // no successor to name, so it plays to the end of the disc, as happens too when the count
    // cannot be read and comes back as 0.
    if (!toEnd && track < CdTrackCount(alias)) {
        error = CdCommand("play %d from %s to %d", alias, from.c_str(), track + 1);
    } else {
        error = CdCommand("play %d from %s", alias, from.c_str());
    }
    return error == 0 ? 1 : 0;
}

int CdStop(std::uint16_t alias) {
    return CdCommand("stop %d", alias) == 0 ? 1 : 0;
}

int CdPause(std::uint16_t alias, bool pause) {
    // A play command without a start point goes on from where the stop left the disc.
    return CdCommand(pause ? "stop %d" : "play %d", alias) == 0 ? 1 : 0;
}

int CdCanEject(std::uint16_t alias) {
    return CdCommand("capability %d can eject", alias) == 0 && ReplyIs("true") ? 1 : 0;
}

int CdOpenDoor(std::uint16_t alias) {
    if (CdCommand("status %d mode", alias) != 0) {
        return 0;
    }
    // A door that is already open counts as success without another command.
    if (ReplyIs("open")) {
        return 1;
    }
    return CdCommand("set %d door open wait", alias) == 0 ? 1 : 0;
}

int IsDataDisc(std::uint16_t alias) {
    std::string root = platform::CdDriveRoot(std::uint32_t(alias - kCdAliasBase));
    DirWalk walk;
    // A drive without a root, or whose root cannot be walked, is answered like a data disc.
    if (root.empty() || DirWalkStart(walk, root.c_str()) != 0) {
        return 1;
    }
    char path[1024];
    while (DirWalkNext(walk, path) == 0) {
        const char* slash = std::strrchr(path, '/');
        const char* back = std::strrchr(path, '\\');
        const char* name = slash > back ? slash : back;
        if (platform::CdTrackNumberOfFile(name != nullptr ? name + 1 : path) == 1) {
            return 0;
        }
    }
    return 1;
}

std::uint16_t CdAuxDevice(std::uint16_t alias) {
    std::uint32_t n = std::uint32_t(alias - kCdAliasBase);
    std::uint32_t count = platform::auxGetNumDevs();
    if (count == 0) {
        return kNoAuxDevice;
    }
    for (std::uint16_t technology : {platform::AUXCAPS_CDAUDIO, platform::AUXCAPS_AUXIN}) {
        std::uint32_t seen = 0;
        for (std::uint32_t id = 0; id < count; ++id) {
            platform::AUXCAPS caps;
            // The counter comes last in the condition, so it moves only for devices of the wanted
            // technology. Alias 668 gives n = 1 and so picks the second of them.
            if (platform::auxGetDevCaps(id, caps) == platform::MMSYSERR_NOERROR && caps.technology == technology &&
                seen++ == n) {
                return std::uint16_t(id);
            }
        }
    }
    return kNoAuxDevice;
}

int CdVolumeCaps(std::uint16_t alias, std::uint8_t& left, std::uint8_t& right, bool& hasVolume, bool& hasLeftRight) {
    std::uint16_t device = CdAuxDevice(alias);
    platform::AUXCAPS caps;
    if (device == kNoAuxDevice || platform::auxGetDevCaps(device, caps) != platform::MMSYSERR_NOERROR) {
        return 0;
    }
    hasVolume = (caps.support & platform::AUXCAPS_VOLUME) != 0;
    hasLeftRight = (caps.support & platform::AUXCAPS_LRVOLUME) != 0;
    // These values stand when the device has no volume control or its level cannot be read,
    // because CdGetVolume leaves its outputs alone on failure.
    left = right = 255;
    if (hasVolume) {
        CdGetVolume(alias, left, right);
    }
    return 1;
}

// Each side is the high byte of its 16-bit half.
int CdGetVolume(std::uint16_t alias, std::uint8_t& left, std::uint8_t& right) {
    std::uint32_t volume = 0;
    std::uint16_t device = CdAuxDevice(alias);
    if (device == kNoAuxDevice || platform::auxGetVolume(device, volume) != platform::MMSYSERR_NOERROR) {
        return 0;
    }
    left = std::uint8_t(volume >> 8);
    right = std::uint8_t(volume >> 24);
    return 1;
}

int CdSetVolume(std::uint16_t alias, std::uint8_t left, std::uint8_t right) {
    std::uint16_t device = CdAuxDevice(alias);
    // Left 64 and right 128 pack to 0x80004000, which CdGetVolume splits back into the same pair.
    std::uint32_t volume = std::uint32_t(left) << 8 | std::uint32_t(right) << 24;
    return device != kNoAuxDevice && platform::auxSetVolume(device, volume) == platform::MMSYSERR_NOERROR ? 1 : 0;
}

std::string CdTimeText(std::uint16_t track, std::uint32_t ms) {
    char text[32];
    // Track 3 at 83500 ms becomes 03:01:23:37: the last 500 ms are 37.5 frames, cut to 37.
    // CdReadMsf turns 01:23:37 into 83493 ms, so a round trip can lose part of a frame.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", unsigned(track % 100), unsigned(ms / 60000 % 100),
                  unsigned(ms % 60000 / 1000), unsigned(ms % 1000 * 75 / 1000));
    return text;
}

std::uint32_t CdReadMsf(const char* text) {
    std::uint32_t minutes = ReadNumber(text);
    std::uint32_t seconds = ReadNumber(text);
    std::uint32_t frames = ReadNumber(text);
    return (minutes * 60 + seconds) * 1000 + frames * 1000 / 75;
}

void CdReadTmsf(const char* text, std::uint16_t& track, std::uint32_t& ms) {
    // ReadNumber also steps over the colon, leaving the text at the minutes for CdReadMsf.
    track = std::uint16_t(ReadNumber(text));
    ms = CdReadMsf(text);
}

void CdAudioReset() {
    gCd = CdState{};
}
