#pragma once

// Writes to stored files pass a gate that tests can narrow: a full disk or a kill part-way through a save
// is played out through it. Without a gate every byte goes through.
#include <cstddef>
#include <string>

namespace platform {

// How many of n bytes about to be written to a stored file may reach the disk. Writers also ask with
// n = 0 just before a finished file takes the old one's place.
std::size_t DiskWriteAllowance(const char* path, std::size_t n);

namespace testing {

// Asked by DiskWriteAllowance with the file's name (a program or host path) and the bytes about to go;
// answering fewer makes the write fail there as a full disk does, and a gate may end the process there to
// stand for a kill. Null (also after ResetAll) lets everything through.
using WriteGate = std::size_t (*)(const std::string& path, std::size_t n);
void SetWriteGate(WriteGate gate);

} // namespace testing
} // namespace platform
