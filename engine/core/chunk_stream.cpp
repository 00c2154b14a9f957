/*
 * Moves data into a caller's buffer through a chain of messages: begin sets the stream running and
 * asks for a first chunk, its arrival is announced, and a full buffer or the end of the source
 * leads to a hand-over that resets the fill count. After that first chunk, servicing reads nothing
 * by itself; the callback has to turn the service message into a read. Public calls reach the
 * record through StreamRecord, which turns away handles that are not streams. Buffer and chunk
 * size have to be set before BeginStreaming, which checks both. The streams share one error
 * category, taken by InitStreams and given back by ShutdownStreams once the streams are gone.
 */
#include "engine/core/chunk_stream.h"

#include "engine/core/error_handler.h"
#include "engine/core/paths.h"
#include "platform/system.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr const char* kStreamHandleName = "STREAM";

// 0 means that no category is registered; Report and InitStreams both test for it.
ErrorCategory gCategory = 0;

std::int16_t StreamErrorHandler(ErrorReport* report) {
    if (report->text == nullptr) {
        report->text = "STREAM ERROR";
    }
    // Goes straight to the default handler: ReportError would find this handler again for the same
    // category and recurse without end.
    return ReportErrorToDefault(report);
}

// Reports at the fatal level, since DefaultErrorHandler passes over lower levels without showing
// them. The answer steers the caller: 0 goes on, and a negative one means retry in
// AskAfterFailure.
std::int16_t Report(std::uint16_t code, const char* text) {
    ErrorReport report{gCategory, kErrorFatal, code, nullptr, text};
    // Before the category exists (or after it is gone) the report still reaches someone.
    return gCategory != 0 ? ReportError(&report) : StreamErrorHandler(&report);
}

void Pause(xStream& s) {
    // A second pause must not forget the state to resume.
    if (s.state != kStreamPaused) {
        s.stateBefore = s.state;
        s.state = kStreamPaused;
    }
}

// Swaps the two states back, so a stream that was running (1) goes from state 2 with 1 remembered
// to state 1 with 2 remembered. Without a pause before it, nothing changes.
void Resume(xStream& s) {
    if (s.state == kStreamPaused) {
        s.state = s.stateBefore;
        s.stateBefore = kStreamPaused;
    }
}

// Answers -1 to try again, 1 to end the step, 0 to go on.
int AskAfterFailure(xStream& s, std::uint16_t code, const char* text, int& tries) {
    // The stream is paused while the handler decides, so a ServiceStream call made meanwhile sends
    // the idle message.
    Pause(s);
    const std::int16_t answer = Report(code, text);
    // The caller owns the count, so it spans the retries of one step. With a cap of 8, the eighth
    // retry answer in a row gives up, after seven repeats. Giving up returns before Resume and so
    // leaves the stream paused.
    if (answer > 0 || (answer < 0 && ++tries >= kStreamRetryCap)) {
        return 1;
    }
    Resume(s);
    return answer < 0 ? -1 : 0;
}

// Answers 0 when the step was given up.
int ReadChunk(StreamHdl stream, xStream& s) {
    // A fill count above the buffer size would make the unsigned subtraction below wrap to a huge
    // room.
    if (s.buffer == nullptr || s.bytesInBuffer > s.bufferSize) {
        return 0;
    }
    const std::uint32_t room = s.bufferSize - s.bytesInBuffer;
    // The chunk is cut to the free room and, for sources with a known length, to what is left of
    // them. With chunk size 2048, 1024 bytes of room, length 10000 and position 9500, n becomes
    // 1024 and then 500. An outside producer has no end here, so only the room limits it.
    std::uint32_t n = std::min(s.chunkSize, room);
    if (s.sourceKind != kStreamSourceExternal) {
        n = std::min(n, s.length - std::min(s.position, s.length));
    }
    std::uint8_t* at = s.buffer + s.bytesInBuffer;
    if (s.sourceKind == kStreamSourceFile) {
        int tries = 0;
        const std::int64_t want = static_cast<std::int64_t>(s.start) + s.position;
        // The file may have been moved by someone else since the last chunk, so its place is
        // compared with the stream's before reading. The seek goes through the callback too, and a
        // callback that answers kStreamNothing makes it count as failed.
        while (FileTell(s.file) != want && SendStreamMessage(stream, kStreamSeek) == 0) {
            const int next = AskAfterFailure(s, kStreamErrorSeek, "xStream SEEK failure. xStream suspended", tries);
            if (next > 0) {
                return 0;
            }
            if (next == 0) {
                break;
            }
        }
        // Reading gets its own full set of retries, whatever the seek used up.
        tries = 0;
        for (;;) {
            const std::uint32_t got = FileRead(s.file, at, n);
            if (got == n) {
                break;
            }
            const int next = AskAfterFailure(s, kStreamErrorRead, "xStream READ failure. xStream suspended", tries);
            if (next > 0) {
                return 0;
            }
            if (next == 0) {
                // What did arrive is kept, and only that counts as the chunk.
                n = got;
                break;
            }
            // A short read may have moved the file on, so a retry goes back to the chunk's first
            // byte; otherwise the bytes would land at the wrong place in the buffer.
            FileSeek(s.file, static_cast<std::int32_t>(want), kFileSeekStart);
        }
    } else if (s.sourceKind == kStreamSourceMemory) {
        if (s.memory == nullptr) {
            return 0;
        }
        std::memcpy(at, s.memory + s.position, n);
    }
    // An outside producer's bytes are counted in the buffer but not in the position, which has no
    // meaning without a known source. Nothing is copied for it: n bytes at this place are taken as
    // delivered.
    s.position += s.sourceKind == kStreamSourceExternal ? 0 : n;
    s.bytesInBuffer += n;
    s.lastChunk = at;
    s.lastChunkSize = n;
    s.lastChunkTime = platform::TimeMs();
    // The fields are updated first, so a callback that receives this message can already look at
    // the new chunk.
    return SendStreamMessage(stream, kStreamChunkArrived);
}

// Decides whether the buffer is ready for use. With a buffer of 4096 and chunks of 1024, the first
// three arrivals just answer 1 and the fourth hands over; a source that ends earlier hands over a
// partly filled buffer.
int ChunkArrived(StreamHdl stream, const xStream& s) {
    if (s.bytesInBuffer >= s.bufferSize) {
        return SendStreamMessage(stream, kStreamHandOver);
    }
    if (s.sourceKind != kStreamSourceExternal && s.position >= s.length) {
        return SendStreamMessage(stream, kStreamHandOver);
    }
    return 1;
}

int NewStream(StreamHdl* stream) {
    if (stream == nullptr) {
        return 0;
    }
    // Zero fill gives a valid idle stream: state kStreamNew, no buffer, no callback, no owned file
    // and a length of 0.
    MemHandle h = MemHandleAllocFlags(sizeof(xStream), kMemZeroFill);
    if (h == 0) {
        return 0;
    }
    MemHandleSetName(h, kStreamHandleName, 0);
    // The record stays locked for its whole life, so its address never moves under a caller.
    if (MemHandleLock(h) == nullptr) {
        MemHandleFree(&h);
        return 0;
    }
    *stream = h;
    return 1;
}

} // namespace

// A repeated call keeps the category already held, since registering again would occupy a second
// table entry and lose the first id. When the table is full, gCategory stays 0 and reports go
// straight to StreamErrorHandler.
bool InitStreams() {
    if (gCategory != 0) {
        return true;
    }
    return RegisterErrorCategory(&gCategory, StreamErrorHandler) != 0;
}

void ShutdownStreams() {
    // Each search starts from the beginning because the handle found before has been freed.
    // Streams go before the category, so a report made while one is being stopped still has its
    // category.
    for (MemHandle h = MemHandleFind(0, kStreamHandleName, nullptr); h != 0;
         h = MemHandleFind(0, kStreamHandleName, nullptr)) {
        StreamHdl stream = h;
        DestroyStream(&stream);
    }
    if (gCategory != 0) {
        UnregisterErrorCategory(&gCategory);
    }
}

xStream* StreamRecord(StreamHdl stream) {
    // The name marks a handle as a stream, and the size check keeps the cast from reaching past a
    // smaller block.
    if (stream == 0 || std::strcmp(MemHandleName(stream), kStreamHandleName) != 0 ||
        MemHandleSize(stream) < sizeof(xStream)) {
        return nullptr;
    }
    // Every stream holds one lock of its own, so this lock and unlock leave the address where it is.
    void* record = MemHandleLock(stream);
    MemHandleUnlock(stream);
    return static_cast<xStream*>(record);
}

int CreateStream(StreamHdl* stream) {
    StreamHdl h = 0;
    if (NewStream(&h) == 0) {
        return 0;
    }
    *stream = h;
    // The new record has no callback yet, so this message reaches only the default handler.
    SendStreamMessage(h, kStreamCreated);
    return 1;
}

int CreateMemoryStream(StreamHdl* stream, const void* address, std::uint32_t length) {
    if (CreateStream(stream) == 0) {
        return 0;
    }
    xStream& s = *StreamRecord(*stream);
    s.sourceKind = kStreamSourceMemory;
    // Only the address is kept, so the memory has to stay valid for as long as the stream reads
    // from it.
    s.memory = static_cast<const std::uint8_t*>(address);
    s.length = length;
    return 1;
}

int CreateFileStream(StreamHdl* stream, FileId file, std::uint32_t start, std::uint32_t length) {
    if (CreateStream(stream) == 0) {
        return 0;
    }
    xStream& s = *StreamRecord(*stream);
    s.sourceKind = kStreamSourceFile;
    s.file = file;
    // Positions are relative to this offset: with start 1000, stream position 250 is file offset
    // 1250.
    s.start = start;
    s.length = length;
    return 1;
}

void DestroyStream(StreamHdl* stream) {
    if (stream == nullptr || StreamRecord(*stream) == nullptr) {
        return;
    }
    // Stopping comes first so that an owned file is closed. The destroy message follows while the
    // record still exists, which lets the callback release what its user word refers to. The
    // unlock then gives back the lock taken in NewStream, before the handle is freed.
    StopStreaming(*stream);
    SendStreamMessage(*stream, kStreamDestroy);
    MemHandleUnlock(*stream);
    MemHandleFree(stream);
    *stream = 0;
}

std::uint32_t GetStreamSourceKind(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->sourceKind : 0;
}

void SetStreamSourceKind(StreamHdl stream, std::uint32_t kind) {
    if (xStream* s = StreamRecord(stream)) {
        s->sourceKind = kind;
    }
}

std::uint32_t GetStreamState(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->state : kStreamNoState;
}

FileId GetStreamFile(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr && s->sourceKind != kStreamSourceMemory ? s->file : 0;
}

int GetStreamVolume(StreamHdl stream) {
    const FileId file = GetStreamFile(stream);
    std::array<char, kFileNameMax + 1> name{};
    if (file == 0 || FileGetName(file, name) != kFileErrorNone) {
        return 0;
    }
    // A negative drive number becomes 0.
    return std::max(PathDriveNumber(name.data()), 0);
}

std::uint16_t SetStreamOwnsFile(StreamHdl stream, std::uint16_t owns) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    // Ownership takes effect when a file stream stops: a nonzero value makes the stop close the
    // file. The answer is the former value, and also 0 for a missing stream.
    return std::exchange(s->ownsFile, owns);
}

std::uint32_t GetStreamPosition(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->position : 0;
}

std::uint32_t GetStreamBytesLeft(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    // The comparison guards the unsigned subtraction. SetStreamLength can leave the position
    // beyond the end; with length 100 and position 150 the answer is 0 rather than 4294967246.
    return s != nullptr && s->length > s->position ? s->length - s->position : 0;
}

std::uint32_t GetStreamLength(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->length : 0;
}

std::uint32_t SetStreamLength(StreamHdl stream, std::uint32_t length) {
    xStream* s = StreamRecord(stream);
    return s != nullptr ? std::exchange(s->length, length) : 0;
}

void SetStreamBuffer(StreamHdl stream, void* address, std::uint32_t size) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return;
    }
    s->buffer = static_cast<std::uint8_t*>(address);
    // A null address forces the size to 0, so no chunk can be read and BeginStreaming reports the
    // buffer as not set. The buffer stays the caller's and has to outlive its use here.
    s->bufferSize = address != nullptr ? size : 0;
    s->bytesInBuffer = 0;
    if (s->buffer != nullptr && s->bufferSize > 0) {
        std::memset(s->buffer, 0, s->bufferSize);
    }
}

std::uint32_t GetStreamBytesInBuffer(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->bytesInBuffer : 0;
}

std::uint32_t SetStreamChunkSize(StreamHdl stream, std::uint32_t size) {
    xStream* s = StreamRecord(stream);
    return s != nullptr ? std::exchange(s->chunkSize, size) : 0;
}

std::uint32_t GetStreamChunkSize(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->chunkSize : 0;
}

StreamCallback SetStreamCallback(StreamHdl stream, StreamCallback callback) {
    xStream* s = StreamRecord(stream);
    return s != nullptr ? std::exchange(s->callback, callback) : nullptr;
}

std::uintptr_t SetStreamUserWord(StreamHdl stream, std::uintptr_t word) {
    xStream* s = StreamRecord(stream);
    return s != nullptr ? std::exchange(s->userWord, word) : 0;
}

std::uintptr_t GetStreamUserWord(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->userWord : 0;
}

// The pointer leads into the stream's buffer, so later reads can overwrite the bytes. After a
// hand-over it covers everything gathered, not just the final chunk.
const std::uint8_t* GetStreamLastChunk(StreamHdl stream, std::uint32_t* size) {
    const xStream* s = StreamRecord(stream);
    if (size != nullptr) {
        *size = s != nullptr ? s->lastChunkSize : 0;
    }
    return s != nullptr ? s->lastChunk : nullptr;
}

std::uint32_t GetStreamLastChunkTime(StreamHdl stream) {
    const xStream* s = StreamRecord(stream);
    return s != nullptr ? s->lastChunkTime : 0;
}

int BeginStreaming(StreamHdl stream) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    if (s->state == kStreamStopped) {
        // Resetting puts a stopped stream back to new, so it starts over without the report made
        // for a running or paused one.
        ResetStream(stream);
    } else if ((s->state == kStreamRunning || s->state == kStreamPaused) &&
               Report(kStreamErrorBegin, "Call made to BeginStreaming for a running stream.") != 0) {
        return 0;
    }
    // Each check asks the error handler, and only an answer of 0 lets the start go on; a retry
    // answer also ends it, as nothing would have changed.
    if ((s->buffer == nullptr || s->bufferSize == 0) &&
        Report(kStreamErrorBegin, "xStream buffer not properly set") != 0) {
        return 0;
    }
    if (s->chunkSize == 0 && Report(kStreamErrorBegin, "No chunk size specified for stream.") != 0) {
        return 0;
    }
    if (s->chunkSize > s->bufferSize && Report(kStreamErrorBegin, "Chunk size specified is larger than buffer.") != 0) {
        return 0;
    }
    // The file itself is not moved here; ReadChunk notices the difference and seeks before the
    // first chunk.
    s->position = 0;
    s->bytesInBuffer = 0;
    return SendStreamMessage(stream, kStreamBegin);
}

int PauseStreaming(StreamHdl stream) {
    return SendStreamMessage(stream, kStreamPause);
}

int ResumeStreaming(StreamHdl stream) {
    return SendStreamMessage(stream, kStreamResume);
}

int StopStreaming(StreamHdl stream) {
    return SendStreamMessage(stream, kStreamStop);
}

int SeekStream(StreamHdl stream, std::int32_t offset, int origin) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    // 64 bits keep the sum from overflowing before it is clamped. With length 1000, an offset of
    // 100 from the end gives 900, and -50 from the start gives 0.
    std::int64_t to = offset;
    if (origin == kFileSeekCurrent) {
        to += s->position;
    } else if (origin == kFileSeekEnd) {
        to = static_cast<std::int64_t>(s->length) - offset;
    }
    s->position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(to, 0, s->length));
    // The position stays changed even if this fails, and ReadChunk tries the seek again before its
    // next file read. Bytes already in the buffer are kept; EmptyStreamBuffer drops them.
    return SendStreamMessage(stream, kStreamSeek);
}

int RewindStream(StreamHdl stream) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    s->position = 0;
    return SendStreamMessage(stream, kStreamSeek);
}

int ResetStream(StreamHdl stream) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    s->bytesInBuffer = 0;
    // The answer is ignored because ReadChunk checks the file's place anyway.
    RewindStream(stream);
    s->stateBefore = s->state;
    s->state = kStreamNew;
    return 1;
}

void EmptyStreamBuffer(StreamHdl stream) {
    if (xStream* s = StreamRecord(stream)) {
        s->bytesInBuffer = 0;
    }
}

// The callback's answer goes straight to the default handler and is not offered to the callback
// again. Returning the message unchanged keeps the normal behaviour, while answering
// kStreamReadChunk to kStreamService reads the next chunk.
int SendStreamMessage(StreamHdl stream, int message) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    if (s->callback != nullptr) {
        message = s->callback(stream, message);
    }
    return DefaultStreamHandler(stream, message);
}

int DefaultStreamHandler(StreamHdl stream, int message) {
    xStream* s = StreamRecord(stream);
    if (s == nullptr) {
        return 0;
    }
    switch (message) {
    case kStreamNothing:
        return 0;
    case kStreamBegin:
        s->stateBefore = s->state;
        // Set before the first read, so a failure there pauses a running stream and a later resume
        // makes it run again. The first chunk's result becomes the answer to begin.
        s->state = kStreamRunning;
        return SendStreamMessage(stream, kStreamReadChunk);
    case kStreamPause:
        Pause(*s);
        return 1;
    case kStreamResume:
        Resume(*s);
        return 1;
    case kStreamReadChunk:
        return ReadChunk(stream, *s);
    case kStreamChunkArrived:
        return ChunkArrived(stream, *s);
    case kStreamHandOver:
        // The whole buffer becomes the last chunk, and the zero count makes the next read start at
        // its front. A callback sees this message before the change, so bytesInBuffer still holds
        // the full amount then.
        s->lastChunk = s->buffer;
        s->lastChunkSize = s->bytesInBuffer;
        s->bytesInBuffer = 0;
        return 1;
    case kStreamStop:
        s->state = kStreamStopped;
        if (s->ownsFile != 0 && s->sourceKind == kStreamSourceFile && s->file != 0) {
            FileClose(s->file);
            // Clearing the id keeps a second stop, such as the one in DestroyStream, from closing
            // the file twice.
            s->file = 0;
        }
        return 1;
    case kStreamSeek:
        if (s->sourceKind == kStreamSourceFile) {
            const std::int64_t to = static_cast<std::int64_t>(s->start) + s->position;
            // Only landing exactly on start plus position counts as success.
            return FileSeek(s->file, static_cast<std::int32_t>(to), kFileSeekStart) == to ? 1 : 0;
        }
        return 1;
    default:
        // Created, service, destroy, idle service and every later number do nothing here.
        return 1;
    }
}

int ServiceStream(StreamHdl stream) {
    const std::uint32_t state = GetStreamState(stream);
    if (state == kStreamNoState) {
        return 0;
    }
    return SendStreamMessage(stream,
                             state == kStreamNew || state == kStreamRunning ? kStreamService : kStreamServiceIdle);
}

int ServiceAllStreams() {
    struct Walk {
        static int Visit(MemHandle h, void* context) {
            // A 0 ends the walk, so one callback that answers kStreamNothing to its service
            // message keeps the streams after it from being serviced in this round.
            if (ServiceStream(h) == 0) {
                *static_cast<int*>(context) = 0;
                return 0;
            }
            return 1;
        }
    };
    int result = 1;
    MemHandleForEach(Walk::Visit, kStreamHandleName, nullptr, &result);
    return result;
}
