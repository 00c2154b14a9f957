#pragma once

// A CD folder for the music tests: short tone tracks as the drive's track files, the folder made the
// data-CD root through GP2_CD_ROOT for the life of the object.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/fixtures/temp_dir.h"
#include "tools/media/track_writer.h"

namespace cdtest {

class Disc {
public:
    // Tracks first..last, each lengthMs long, in a folder called name (its label).
    Disc(const std::string& name, int first, int last, std::uint32_t lengthMs = 1000) {
        root_ = dir_.File(name);
        ::mkdir(root_.c_str(), 0755);
        fixtures::TrackTune tune;
        tune.rate = 8000;
        tune.channels = 1;
        tune.lengthMs = lengthMs;
        for (int t = first; t <= last; ++t) {
            char file[32];
            std::snprintf(file, sizeof file, "/Track%02d.wav", t);
            fixtures::WriteTrackFile(root_ + file, fixtures::TrackFormat::kWav, tune);
        }
        ::setenv("GP2_CD_ROOT", root_.c_str(), 1);
    }
    ~Disc() { ::unsetenv("GP2_CD_ROOT"); }
    const std::string& Root() const { return root_; }

private:
    fixtures::TempDir dir_;
    std::string root_;
};

} // namespace cdtest
