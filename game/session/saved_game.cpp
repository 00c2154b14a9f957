/*
 * Turns a saved game into a tagged file and back. The body holds the three position fields and
 * then the progress table, 97 bytes in all, with nothing to mark where a field begins, so writer
 * and reader must keep the same order and widths. Saving and loading wrap these body functions in
 * UserFileWrite and UserFileRead, and the path itself is never stored.
 */
#include "game/session/saved_game.h"

#include "game/session/user_file.h"

void ProgressTableWrite(const ProgressTable& table, ByteStream& stream) {
    for (const ProgressRecord& r : table) {
        ByteStreamWriteU32(stream, r.setId);
        ByteStreamWriteU16(stream, r.kind);
        ByteStreamWriteU16(stream, r.entered);
        ByteStreamWriteU16(stream, r.completed);
    }
}

void ProgressTableRead(ProgressTable& table, ByteStream& stream) {
    for (ProgressRecord& r : table) {
        r.setId = ByteStreamReadU32(stream);
        r.kind = ByteStreamReadU16(stream);
        r.entered = ByteStreamReadU16(stream);
        r.completed = ByteStreamReadU16(stream);
    }
}

void SavedGameFileInit(SavedGameFile& file, const char* path) {
    file = SavedGameFile{};
    PathCopy(file.path, path == nullptr ? "" : path);
}

std::uint32_t SavedGameFileWrite(const SavedGameFile& file, ByteStream& stream) {
    std::uint32_t n = ByteStreamWriteU32(stream, file.levelSetId);
    n += ByteStreamWriteU16(stream, file.levelIndex);
    n += ByteStreamWriteU8(stream, file.lives);
    ProgressTableWrite(file.progress, stream);
    return n;
}

std::uint32_t SavedGameFileRead(SavedGameFile& file, ByteStream& stream) {
    // Reading goes into a copy, so a short stream leaves the caller's fields alone; the copy also
    // carries over the path, which the stream does not hold.
    SavedGameFile read = file;
    read.levelSetId = ByteStreamReadU32(stream);
    read.levelIndex = ByteStreamReadU16(stream);
    read.lives = ByteStreamReadU8(stream);
    ProgressTableRead(read.progress, stream);
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    file = read;
    // The result is 4 + 2 + 1 bytes, without the progress table, and being non-zero it tells
    // SavedGameFileLoad that the read succeeded.
    return 7;
}

int SavedGameFileSave(SavedGameFile& file, int overwrite) {
    if (overwrite == 0 && FileExists(file.path.data())) {
        return 0;
    }
    return UserFileWrite(file.path.data(), [&file](ByteStream& stream) {
        ByteStreamWriteTag(stream, kTagKindSavedGame, kTagVersionSavedGame);
        SavedGameFileWrite(file, stream);
        return true;
    });
}

int SavedGameFileLoad(SavedGameFile& file) {
    return UserFileRead(file.path.data(), kTagKindSavedGame,
                        [&file](ByteStream& stream, FileTag) { return SavedGameFileRead(file, stream) != 0; });
}

int IsSavedGameFile(const char* path) {
    // The callback accepts without reading the body, so a saved game with a valid tag but a cut
    // body passes here and fails only in SavedGameFileLoad.
    return UserFileRead(path, kTagKindSavedGame, [](ByteStream&, FileTag) { return true; });
}
