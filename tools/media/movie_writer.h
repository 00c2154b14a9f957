#pragma once

// Movies for tests and the demo data: generated pictures (moving colour bars and a square) and a tone,
// encoded with FFmpeg's built-in MPEG-4 video and 16-bit PCM sound in a QuickTime container. The same
// arguments give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct MovieSpec {
    int width = 320;
    int height = 240;
    int fps = 25;
    int frames = 125;
    bool sound = true;
    int soundRate = 22050;
};

bool WriteMovieFile(const std::string& hostPath, const MovieSpec& spec, std::string* error = nullptr);
std::vector<std::uint8_t> MovieFileBytes(const MovieSpec& spec);

} // namespace fixtures
