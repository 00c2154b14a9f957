// The world's sounds and each theme's voicing of them: tones and noise under envelopes, 16-bit mono AIFF
// at 22050 Hz.
#include "tools/demo/demo_theme_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/world/item_kinds.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/sound_writer.h"

namespace demo {
namespace {

constexpr double kRate = 22050.0;
constexpr std::uint16_t kGrumble = 4200;
constexpr std::uint16_t kSelect = 28000;
constexpr std::uint16_t kEffectEnding = 25020;
constexpr std::uint16_t kItem18 = 8720;
constexpr std::uint16_t kItem19 = 8800;

// One cycle of the wave at phase 0..1, -1..1.
double Wave(ThemeWave wave, double phase) {
    phase -= std::floor(phase);
    switch (wave) {
    case ThemeWave::kSine:
        return std::sin(2.0 * std::numbers::pi * phase);
    case ThemeWave::kSquare:
        return phase < 0.5 ? 0.6 : -0.6;
    case ThemeWave::kSaw:
        return 2.0 * phase - 1.0;
    case ThemeWave::kTriangle:
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    }
    return 0.0;
}

// A fixed noise series, so two builds give the same bytes.
class Noise {
public:
    double Next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t seed_ = 0x1234567u;
};

struct Voice {
    double seconds;
    double startHz; // the tone glides from here
    double endHz;   // to here
    double tone;    // its share, 0..1
    double noise;   // the noise's share
    double decay;   // per second, of both
    double crackle; // 0: steady noise; else the share of samples that crackle
};

std::vector<std::uint8_t> Render(const Voice& v, ThemeWave wave) {
    const auto frames = static_cast<std::size_t>(v.seconds * kRate);
    std::vector<std::int16_t> samples;
    samples.reserve(frames);
    Noise noise;
    double phase = 0.0;
    double smoothed = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double along = t / v.seconds;
        phase += (v.startHz + (v.endHz - v.startHz) * along) / kRate;
        double n = noise.Next();
        if (v.crackle > 0.0) {
            n = std::abs(n) > 1.0 - v.crackle ? n : 0.0;
        }
        smoothed += (n - smoothed) * 0.35; // a little darker than white
        const double edge = std::min({1.0, t * 200.0, (v.seconds - t) * 100.0});
        const double level = std::exp(-v.decay * t) * edge;
        const double s = (v.tone * Wave(wave, phase) + v.noise * smoothed) * level;
        samples.push_back(static_cast<std::int16_t>(std::clamp(s, -1.0, 1.0) * 14000.0));
    }
    fixtures::AiffSpec spec;
    spec.rate = static_cast<std::uint32_t>(kRate);
    spec.data = fixtures::BigEndianPcm16(samples);
    return fixtures::BuildAiff(spec);
}

struct Effect {
    WorldSoundOwner owner;
    std::uint16_t id;
    const char* name;
    Voice voice;
};

// The sounds the world plays by id: the items' in "GOA.KVX", the players' in "GMA.KVX", the Monk's in
// "GBA.KVX"; a theme's second file voices the items' and the Monk's its own way.
std::vector<Effect> Effects(double hz) {
    using O = WorldSoundOwner;
    return {
        {O::kItems, static_cast<std::uint16_t>(kSoundBlastSmall), "blast", {0.5, hz / 2, hz / 8, 0.35, 0.8, 7.0, 0.0}},
        {O::kItems,
         static_cast<std::uint16_t>(kSoundBlastLarge),
         "big blast",
         {0.9, hz / 3, hz / 12, 0.4, 0.9, 4.0, 0.0}},
        {O::kItems, static_cast<std::uint16_t>(kSoundBombFuse), "fuse", {1.0, hz * 2, hz * 2.5, 0.12, 0.7, 0.5, 0.2}},
        {O::kMonks, kGrumble, "grumble", {0.6, hz / 2, hz / 3, 0.7, 0.1, 2.0, 0.0}},
        {O::kPlayers, kSelect, "select", {0.15, hz * 2, hz * 3, 0.8, 0.0, 6.0, 0.0}},
        {O::kPlayers, kEffectEnding, "effect ending", {0.3, hz * 1.5, hz, 0.7, 0.0, 3.0, 0.0}},
        {O::kPlayers, kItem18, "power up", {0.4, hz, hz * 4, 0.7, 0.05, 2.0, 0.0}},
        {O::kPlayers, kItem19, "shield", {0.5, hz * 3, hz * 3, 0.5, 0.2, 1.0, 0.0}},
    };
}

bool OfTheme(WorldSoundOwner owner) {
    return owner == WorldSoundOwner::kItems || owner == WorldSoundOwner::kMonks;
}

std::vector<fixtures::PackedResource> Resources(double hz, ThemeWave wave, bool (*wanted)(WorldSoundOwner)) {
    std::vector<fixtures::PackedResource> out;
    for (const Effect& e : Effects(hz)) {
        if (!wanted(e.owner)) {
            continue;
        }
        out.push_back(fixtures::MakeResource("AIF", e.id, Render(e.voice, wave)));
        fixtures::SidSpec sid;
        sid.sampleId = e.id;
        sid.priority = 10;
        sid.channelMask = 0x00FF;
        sid.name = e.name;
        sid.params = {2, 12, 0x10000, 6};
        out.push_back(fixtures::MakeResource("SID", e.id, fixtures::BuildSid(sid)));
    }
    return out;
}

// The common voice: a plain sine at middle C.
constexpr double kCommonHz = 262.0;

bool AddWorldSounds(DemoData& data) {
    const struct {
        const char* file;
        bool (*wanted)(WorldSoundOwner);
    } files[] = {
        {"Resource/GOA.KVX", [](WorldSoundOwner o) { return o == WorldSoundOwner::kItems; }},
        {"Resource/GMA.KVX", [](WorldSoundOwner o) { return o == WorldSoundOwner::kPlayers; }},
        {"Resource/GBA.KVX", [](WorldSoundOwner o) { return o == WorldSoundOwner::kMonks; }},
    };
    for (const auto& f : files) {
        for (fixtures::PackedResource& r : Resources(kCommonHz, ThemeWave::kSine, f.wanted)) {
            data.AddResource(f.file, std::move(r));
        }
    }
    return true;
}

} // namespace

std::vector<std::uint16_t> DemoWorldSoundIds(WorldSoundOwner owner) {
    std::vector<std::uint16_t> ids;
    for (const Effect& e : Effects(1.0)) {
        if (e.owner == owner) {
            ids.push_back(e.id);
        }
    }
    return ids;
}

std::vector<std::uint16_t> DemoThemeSoundIds() {
    std::vector<std::uint16_t> ids;
    for (const Effect& e : Effects(1.0)) {
        if (OfTheme(e.owner)) {
            ids.push_back(e.id);
        }
    }
    return ids;
}

std::vector<fixtures::PackedResource> DemoThemeSoundResources(double hz, ThemeWave wave) {
    return Resources(hz, wave, OfTheme);
}

GP2_DEMO_STEP("45-world-sounds", AddWorldSounds);

} // namespace demo
