// The demo's music and movie: the two MIDI songs of the music table, a data-CD folder "GP2" with one tune
// for each of the world tracks 2 to 9 (track 1 is the data track, so it has no file), and the title movie.
#include <cstdio>
#include <string>

#include "tools/demo/demo_data.h"
#include "tools/fixtures/midi_writer.h"
#include "tools/media/movie_writer.h"
#include "tools/media/track_writer.h"

namespace {

constexpr std::uint32_t kTrackMs = 20000;

bool BuildMusic(demo::DemoData& data) {
    // Canyon: a slow piano scale; Cavern: a quicker one on strings, lower.
    if (!data.WriteFile("Canyon.mid", fixtures::WriteMidiFile(fixtures::MakeScaleSong(60, 32, 600000, 0))) ||
        !data.WriteFile("Cavern.mid", fixtures::WriteMidiFile(fixtures::MakeScaleSong(48, 48, 400000, 48)))) {
        return false;
    }
    if (!data.MakeFolder("GP2")) {
        return false;
    }
    for (int track = 2; track <= 9; ++track) {
        fixtures::TrackTune tune;
        tune.rate = 22050;
        tune.channels = 2;
        tune.lengthMs = kTrackMs;
        tune.baseHz = 110.0 * (1.0 + (track - 2) / 8.0);
        tune.level = 0.3;
        // One track as FLAC, the way a ripped disc may come.
        bool flac = track == 5;
        char name[32];
        std::snprintf(name, sizeof name, "GP2/Track%02d.%s", track, flac ? "flac" : "wav");
        if (!fixtures::WriteTrackFile(data.Root() + "/" + name,
                                      flac ? fixtures::TrackFormat::kFlac : fixtures::TrackFormat::kWav, tune)) {
            std::fprintf(stderr, "demo_data: cannot write %s\n", name);
            return false;
        }
    }
    if (!data.MakeFolder("Resource/Movies")) {
        return false;
    }
    fixtures::MovieSpec title; // 5 s of 320 x 240 at 25 frames a second, with sound
    std::string error;
    if (!fixtures::WriteMovieFile(data.Root() + "/Resource/Movies/Title.mov", title, &error)) {
        std::fprintf(stderr, "demo_data: Title.mov: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("music", BuildMusic);
