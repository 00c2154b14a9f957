#pragma once

// The player's own files ("Config", "HiScores", saved games): read behind a tag of the expected kind, and
// written whole to a temporary file that replaces the old one only once complete.
#include <functional>

#include "engine/core/byte_stream.h"

// Opens the file, reads and checks its tag (the stream's swap flag set from it), and hands the stream to
// body; 1 when the file opened, its tag was of that kind and body answered true.
int UserFileRead(const char* path, int kind, const std::function<bool(ByteStream&, FileTag)>& body);
// Writes through body (which writes the tag too); 1 when body answered true, the stream did not fail and the
// new file took the old one's place. On any failure the old file is as it was.
int UserFileWrite(const char* path, const std::function<bool(ByteStream&)>& body);
