#pragma once

// Chunked streams: bytes move from a source (a region of an open file, a block of memory, or an outside
// producer that fills the buffer itself) into the caller's buffer one chunk at a time, so long data can be
// read in small steps from the idle loop. Every operation is a numbered message that first passes the
// stream's callback, which may answer another message to carry out, and then the default handler. Read
// and seek failures pause the stream and ask the streams' error category whether to retry, give up or go on.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"

#include <cstdint>

// A handle named "STREAM", so that every stream can be found.
using StreamHdl = MemHandle;

inline constexpr std::uint32_t kStreamSourceFile = 1;
inline constexpr std::uint32_t kStreamSourceMemory = 2;
inline constexpr std::uint32_t kStreamSourceExternal = 3;

inline constexpr std::uint32_t kStreamNew = 0;
inline constexpr std::uint32_t kStreamRunning = 1;
inline constexpr std::uint32_t kStreamPaused = 2;
inline constexpr std::uint32_t kStreamStopped = 3;
// The state of a missing stream.
inline constexpr std::uint32_t kStreamNoState = 0xFFFF;

inline constexpr int kStreamNothing = 1;
inline constexpr int kStreamCreated = 2;
inline constexpr int kStreamBegin = 3;
inline constexpr int kStreamPause = 4;
inline constexpr int kStreamResume = 5;
inline constexpr int kStreamReadChunk = 6;
inline constexpr int kStreamService = 7;
inline constexpr int kStreamChunkArrived = 8;
inline constexpr int kStreamHandOver = 9;
inline constexpr int kStreamStop = 10;
inline constexpr int kStreamDestroy = 11;
inline constexpr int kStreamSeek = 12;
inline constexpr int kStreamServiceIdle = 13;

// Report codes of the streams' error category.
inline constexpr std::uint16_t kStreamErrorRead = 4;
inline constexpr std::uint16_t kStreamErrorSeek = 8;
inline constexpr std::uint16_t kStreamErrorBegin = 10;

// How often a handler that keeps answering "retry" is obeyed before the step gives up.
inline constexpr int kStreamRetryCap = 8;

// Answers the message the default handler is to carry out.
using StreamCallback = int (*)(StreamHdl stream, int message);

struct xStream {
    std::uint32_t sourceKind;
    std::uint32_t state;
    std::uint32_t stateBefore;
    const std::uint8_t* memory;
    FileId file;
    std::uint16_t ownsFile;
    std::uint32_t start;
    std::uint32_t position;
    std::uint32_t length;
    std::uint8_t* buffer;
    std::uint32_t bufferSize;
    std::uint32_t bytesInBuffer;
    std::uint32_t chunkSize;
    StreamCallback callback;
    const std::uint8_t* lastChunk;
    std::uint32_t lastChunkSize;
    std::uint32_t lastChunkTime;
    std::uintptr_t userWord;
};

// Registers the streams' error category; false when no category is free.
bool InitStreams();
// Destroys every stream and unregisters the category.
void ShutdownStreams();

// 1 on success; the handle is written through the pointer.
int CreateStream(StreamHdl* stream);
int CreateMemoryStream(StreamHdl* stream, const void* address, std::uint32_t length);
// The file is not owned.
int CreateFileStream(StreamHdl* stream, FileId file, std::uint32_t start, std::uint32_t length);
// Stops, sends the destroy message, frees the handle and zeroes the variable.
void DestroyStream(StreamHdl* stream);

// The record itself, or null for what is not a stream.
xStream* StreamRecord(StreamHdl stream);

std::uint32_t GetStreamSourceKind(StreamHdl stream);
void SetStreamSourceKind(StreamHdl stream, std::uint32_t kind);
std::uint32_t GetStreamState(StreamHdl stream);
FileId GetStreamFile(StreamHdl stream);
// The drive number of the stream's file (1 = A; 0 for the current drive or none).
int GetStreamVolume(StreamHdl stream);
std::uint16_t SetStreamOwnsFile(StreamHdl stream, std::uint16_t owns);
std::uint32_t GetStreamPosition(StreamHdl stream);
std::uint32_t GetStreamBytesLeft(StreamHdl stream);
std::uint32_t GetStreamLength(StreamHdl stream);
std::uint32_t SetStreamLength(StreamHdl stream, std::uint32_t length);
// Also empties the buffer and fills it with 0.
void SetStreamBuffer(StreamHdl stream, void* address, std::uint32_t size);
std::uint32_t GetStreamBytesInBuffer(StreamHdl stream);
std::uint32_t SetStreamChunkSize(StreamHdl stream, std::uint32_t size);
std::uint32_t GetStreamChunkSize(StreamHdl stream);
StreamCallback SetStreamCallback(StreamHdl stream, StreamCallback callback);
std::uintptr_t SetStreamUserWord(StreamHdl stream, std::uintptr_t word);
std::uintptr_t GetStreamUserWord(StreamHdl stream);
const std::uint8_t* GetStreamLastChunk(StreamHdl stream, std::uint32_t* size);
std::uint32_t GetStreamLastChunkTime(StreamHdl stream);

// 1 when the stream runs; 0 when a check failed and the error handler did not let it pass.
int BeginStreaming(StreamHdl stream);
int PauseStreaming(StreamHdl stream);
int ResumeStreaming(StreamHdl stream);
int StopStreaming(StreamHdl stream);

// Origin 0 from the start, 1 from the position, 2 back from the end; clamped to 0 .. length.
int SeekStream(StreamHdl stream, std::int32_t offset, int origin);
int RewindStream(StreamHdl stream);
int ResetStream(StreamHdl stream);
void EmptyStreamBuffer(StreamHdl stream);

// The callback's choice carried out by the default handler; 0 for failure.
int SendStreamMessage(StreamHdl stream, int message);
int DefaultStreamHandler(StreamHdl stream, int message);
// Message 7 while new or running, 13 while paused or stopped.
int ServiceStream(StreamHdl stream);
// Every stream in handle order, stopping at the first that answers 0; answers 0 then, else 1.
int ServiceAllStreams();
