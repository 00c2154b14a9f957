// The demo's music and movie: the two MIDI songs of the music table, a data-CD folder "GP2" with one tune
// for each of the tracks 2 to 9 (track 1 is the data track, so it has no file; 2 plays without a world,
// 3-9 in the worlds), and the title movie.
#include <cstdio>
#include <string>

#include "tools/demo/demo_data.h"
#include "tools/demo/demo_tunes.h"
#include "tools/fixtures/midi_writer.h"
#include "tools/media/movie_writer.h"
#include "tools/media/track_writer.h"

namespace {

bool BuildMusic(demo::DemoData& data) {
    // Canyon: slow and bright on the piano; Cavern: lower and quicker, minor, on strings.
    if (!data.WriteFile("Canyon.mid", fixtures::WriteMidiFile(demo::DemoSong(60, 0, 16, 600000, 0, 128))) ||
        !data.WriteFile("Cavern.mid", fixtures::WriteMidiFile(demo::DemoSong(48, 1, 24, 400000, 48, 129)))) {
        return false;
    }
    if (!data.MakeFolder("GP2")) {
        return false;
    }
    for (int track = 2; track <= 9; ++track) {
        const demo::WorldTune tune = demo::DemoTrackTune(track);
        // One track as FLAC, the way a ripped disc may come.
        bool flac = track == 5;
        char name[32];
        std::snprintf(name, sizeof name, "GP2/Track%02d.%s", track, flac ? "flac" : "wav");
        if (!fixtures::WriteTrackSamples(data.Root() + "/" + name,
                                         flac ? fixtures::TrackFormat::kFlac : fixtures::TrackFormat::kWav, tune.rate,
                                         2, demo::WorldTuneSamples(tune))) {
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
