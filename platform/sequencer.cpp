// The MIDI synthesiser: FluidSynth's synth and player, rendered into blocks by us (no FluidSynth audio
// driver, so nothing runs outside our polled passes). Without a sound font the synth plays silence and
// the song still runs its length.
#include <fluidsynth.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/media_internal.h"

namespace platform {

namespace {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::string gSoundFontOverride;
bool gSoundFontOverridden = false;

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    bool fontTried = false;
    bool fontLoaded = false;
    bool silenceTold = false;
    std::vector<std::uint8_t> song; // the player reads it from here at each start
    std::vector<std::int16_t> block;
};
Synth gSynth;

void QuietLog(int, const char*, void*) {}

std::string SoundFontPath() {
    if (gSoundFontOverridden) {
        return gSoundFontOverride;
    }
    const char* env = std::getenv("GP2_SOUNDFONT");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return kDefaultSoundFont;
}

bool EnsureSynth() {
    if (gSynth.synth != nullptr) {
        return true;
    }
    // FluidSynth's own messages would repeat what we say once.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
        fluid_set_log_function(level, QuietLog, nullptr);
    }
    gSynth.settings = new_fluid_settings();
    if (gSynth.settings == nullptr) {
        return false;
    }
    fluid_settings_setnum(gSynth.settings, "synth.sample-rate", double(detail::kMediaRate));
    fluid_settings_setint(gSynth.settings, "synth.threadsafe-api", 0);
    gSynth.synth = new_fluid_synth(gSynth.settings);
    if (gSynth.synth == nullptr) {
        delete_fluid_settings(gSynth.settings);
        gSynth.settings = nullptr;
        return false;
    }
    return true;
}

void EnsureSoundFont() {
    if (gSynth.fontTried) {
        return;
    }
    gSynth.fontTried = true;
    std::string path = SoundFontPath();
    struct stat st {};
    if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        fluid_synth_sfload(gSynth.synth, path.c_str(), 1) != FLUID_FAILED) {
        gSynth.fontLoaded = true;
        detail::Trace("midi", "sound font " + path);
        return;
    }
    if (!gSynth.silenceTold) {
        gSynth.silenceTold = true;
        std::fprintf(stderr, "GP2: no sound font at %s (set GP2_SOUNDFONT); MIDI music plays silently\n",
                     path.empty() ? "(none)" : path.c_str());
    }
}

void DropPlayer() {
    if (gSynth.player != nullptr) {
        fluid_player_stop(gSynth.player);
        delete_fluid_player(gSynth.player);
        gSynth.player = nullptr;
    }
}

} // namespace

namespace testing {
void SetSoundFontPath(const std::string& path) {
    gSoundFontOverride = path;
    gSoundFontOverridden = !path.empty();
}
} // namespace testing

namespace detail {

void SequencerReset() {
    DropPlayer();
    if (gSynth.synth != nullptr) {
        delete_fluid_synth(gSynth.synth);
    }
    if (gSynth.settings != nullptr) {
        delete_fluid_settings(gSynth.settings);
    }
    bool told = gSynth.silenceTold;
    gSynth = Synth{};
    gSynth.silenceTold = told; // said once per run
}

bool SequencerLoad(const std::vector<std::uint8_t>& bytes, std::uint32_t& durationMs) {
    MidiFileInfo info;
    if (!ReadMidiFileInfo(bytes.data(), bytes.size(), info) || !EnsureSynth()) {
        return false;
    }
    EnsureSoundFont();
    DropPlayer();
    gSynth.song = bytes;
    durationMs = info.durationMs;
    return true;
}

void SequencerStart(std::uint32_t fromMs) {
    if (gSynth.synth == nullptr) {
        return;
    }
    // The player cannot be rewound, so a play from the start builds a new one; a resume keeps its place.
    if (fromMs == 0 || gSynth.player == nullptr) {
        DropPlayer();
        fluid_synth_all_sounds_off(gSynth.synth, -1);
        gSynth.player = new_fluid_player(gSynth.synth);
        if (gSynth.player == nullptr ||
            fluid_player_add_mem(gSynth.player, gSynth.song.data(), gSynth.song.size()) != FLUID_OK) {
            DropPlayer();
            return;
        }
    }
    fluid_player_play(gSynth.player);
}

void SequencerStop() {
    if (gSynth.player != nullptr) {
        fluid_player_stop(gSynth.player);
    }
    if (gSynth.synth != nullptr) {
        fluid_synth_all_notes_off(gSynth.synth, -1);
    }
}

bool SequencerService(PcmOutput& output, std::uint32_t positionMs, std::uint32_t durationMs) {
    std::uint32_t due = output.FramesDue();
    if (gSynth.synth != nullptr && gSynth.player != nullptr) {
        // The song's clock is ours; a pass that comes late renders only the newest block.
        std::uint32_t frames = std::min(due, kMaxBlockFrames);
        gSynth.block.assign(std::size_t(frames) * kMediaChannels, 0);
        if (frames > 0 && fluid_synth_write_s16(gSynth.synth, int(frames), gSynth.block.data(), 0, 2,
                                                gSynth.block.data(), 1, 2) == FLUID_OK) {
            output.Write(gSynth.block, frames);
        }
    }
    return positionMs >= durationMs;
}

void SequencerUnload() {
    DropPlayer();
    if (gSynth.synth != nullptr) {
        fluid_synth_all_sounds_off(gSynth.synth, -1);
    }
    gSynth.song.clear();
}

} // namespace detail
} // namespace platform
