/*
 * Lets a caller's body work on a byte stream while opening, tag check, closing and replacement
 * stay here, with 0 as the answer to every failure.
 */
#include "game/session/user_file.h"

int UserFileRead(const char* path, int kind, const std::function<bool(ByteStream&, FileTag)>& body) {
    if (path == nullptr || path[0] == '\0' || !FileExists(path)) {
        return 0;
    }
    const FileId id = FileOpen(path, kFileRead);
    if (id == 0) {
        return 0;
    }
    ByteStream stream;
    ByteStreamOpenFile(stream, id);
    FileTag tag = 0;
    // Body doesn't run on a wrong or unreadable tag, and the result is kept so that both closes
    // follow either way.
    const bool ok = ByteStreamReadTag(stream, kind, tag) == FileTagStatus::kOk && body(stream, tag);
    ByteStreamClose(stream);
    FileClose(id);
    return ok ? 1 : 0;
}

int UserFileWrite(const char* path, const std::function<bool(ByteStream&)>& body) {
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    FileReplacement replacement;
    const FileId id = FileReplaceOpen(replacement, path);
    if (id == 0) {
        return 0;
    }
    ByteStream stream;
    ByteStreamOpenFile(stream, id);
    const bool written = body(stream) && !ByteStreamFailed(stream);
    // Closed before the replacement is committed or abandoned, so the stream is finished with the
    // file by then.
    ByteStreamClose(stream);
    if (!written) {
        FileReplaceAbandon(replacement);
        return 0;
    }
    return FileReplaceCommit(replacement) == kFileErrorNone ? 1 : 0;
}
