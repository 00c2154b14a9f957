/*
 * Runs streams through their life: create, set buffer, chunk size and callback, begin, service,
 * stop or destroy. BeginStreaming reads the first chunk and each later ServiceStream may read
 * another, depending on what the callback answers. The fixture installs an error handler that
 * records reports and replies with gAnswer, so a test can choose how a stream goes on after an
 * error. These globals are shared by the tests, and rows that depend on them set them again.
 */
#include "engine/core/chunk_stream.h"

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "platform/testing.h"
#include "tools/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::int16_t gAnswer = 1;
int gReports = 0;
std::string gLastText;
std::uint16_t gLastCode = 0;
// Stands in for a user facing the error. In the tests below 1 makes the stream give up, 0 makes it
// go on despite the error, and -1 asks for another try.
std::int16_t Answer(ErrorReport* report) {
    ++gReports;
    // A std::string must not be built from a null pointer, so a report without text is recorded as
    // empty.
    gLastText = report->text != nullptr ? report->text : "";
    gLastCode = report->code;
    return gAnswer;
}

// Services ask for data, as every reader of a stream does.
int ReadOnService(StreamHdl, int message) {
    return message == kStreamService ? kStreamReadChunk : message;
}

class ChunkStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(100, 50), 1);
        ErrorHandlerReset();
        SetDefaultErrorHandler(Answer);
        ASSERT_TRUE(InitStreams());
        gAnswer = 1;
        gReports = 0;
        gLastText.clear();
        platform::testing::SetSteppedClock(1000);
        source_.resize(20000);
        for (std::size_t i = 0; i < source_.size(); ++i) {
            // i * 7 alone would repeat after 256 bytes. The added i / 251 shifts the pattern, so
            // bytes 0 and 256 differ (0 and 1) and a chunk taken from a wrong offset is noticed.
            source_[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        path_ = dir_.File("source.bin");
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(source_.data()), static_cast<std::streamsize>(source_.size()));
    }
    void TearDown() override {
        // Streams go before the handle memory: the search for "STREAM" needs that memory still up,
        // and it must find none left over.
        ShutdownStreams();
        EXPECT_EQ(MemHandleFind(0, "STREAM", nullptr), 0u);
        MemHandleShutdown();
        FileInit();
        SetDefaultErrorHandler(nullptr);
        platform::testing::UseRealClock();
    }

    std::vector<std::uint8_t> source_;
    fixtures::TempDir dir_;
    std::string path_;
};

TEST_F(ChunkStreamTest, ChunksFillTheBufferAndHandItOverFromMemoryAndFile) {
    // State after a read: bytes taken from the source so far, bytes waiting in the buffer, and the
    // size of the last chunk as reported.
    struct Row {
        std::uint32_t position, inBuffer, lastChunk;
    };
    // 4096-byte chunks into a 10000-byte buffer: the third read takes only the room that is left.
    const Row rows[] = {{4096, 4096, 4096},  {8192, 8192, 4096},  {10000, 0, 10000},
                        {14096, 4096, 4096}, {18192, 8192, 4096}, {20000, 0, 10000}};
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        StreamHdl stream = 0;
        FileId file = 0;
        if (fromFile) {
            file = FileOpen(path_.c_str(), kFileRead);
            ASSERT_NE(file, 0u);
            ASSERT_EQ(CreateFileStream(&stream, file, 0, 20000), 1);
        } else {
            ASSERT_EQ(CreateMemoryStream(&stream, source_.data(), 20000), 1);
        }
        std::vector<std::uint8_t> buffer(10000);
        SetStreamBuffer(stream, buffer.data(), 10000);
        SetStreamChunkSize(stream, 4096);
        SetStreamCallback(stream, ReadOnService);
        std::vector<std::uint8_t> delivered;
        for (std::size_t step = 0; step < std::size(rows); ++step) {
            SCOPED_TRACE(step);
            ASSERT_EQ(step == 0 ? BeginStreaming(stream) : ServiceStream(stream), 1);
            EXPECT_EQ(GetStreamPosition(stream), rows[step].position);
            EXPECT_EQ(GetStreamBytesInBuffer(stream), rows[step].inBuffer);
            std::uint32_t size = 0;
            const std::uint8_t* chunk = GetStreamLastChunk(stream, &size);
            EXPECT_EQ(size, rows[step].lastChunk);
            // A full buffer is handed over as one piece: 4096 + 4096 + 1808 = 10000 bytes from its
            // start, and the fill count returns to 0. The copy is made at once because the next
            // read starts over at the front of the buffer.
            if (rows[step].inBuffer == 0) {
                EXPECT_EQ(chunk, buffer.data());
                delivered.insert(delivered.end(), chunk, chunk + size);
            }
        }
        EXPECT_EQ(delivered, source_);
        EXPECT_EQ(GetStreamBytesLeft(stream), 0u);
        // Reaching the end of the source does not stop a stream; it keeps running with nothing
        // left to read.
        EXPECT_EQ(GetStreamState(stream), kStreamRunning);
        DestroyStream(&stream);
        EXPECT_EQ(stream, 0u);
        EXPECT_EQ(GetStreamState(stream), kStreamNoState);
        if (file != 0) {
            EXPECT_EQ(FileClose(file), kFileErrorNone) << "a stream that does not own its file leaves it open";
        }
    }
}

TEST_F(ChunkStreamTest, FileStreamReadsItsRegionFromWhereverTheFileIs) {
    const FileId file = FileOpen(path_.c_str(), kFileRead);
    StreamHdl stream = 0;
    // The region is bytes 500 to 799, read as a chunk of 200 and a last one of 100. The stream has
    // to seek to its own place before reading, since the file position is shared with other users
    // of the same id.
    ASSERT_EQ(CreateFileStream(&stream, file, 500, 300), 1);
    std::vector<std::uint8_t> buffer(300);
    SetStreamBuffer(stream, buffer.data(), 300);
    SetStreamChunkSize(stream, 200);
    SetStreamCallback(stream, ReadOnService);
    ASSERT_EQ(BeginStreaming(stream), 1);
    FileSeek(file, 0, kFileSeekStart); // someone else moved the file in between
    ASSERT_EQ(ServiceStream(stream), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()),
              std::vector<std::uint8_t>(source_.begin() + 500, source_.begin() + 800));
    // Ownership can be given after streaming has begun; it is looked at when the stream stops.
    SetStreamOwnsFile(stream, 1);
    StopStreaming(stream);
    EXPECT_EQ(FileClose(file), kFileErrorBadId) << "stopping closes a file the stream owns";
    DestroyStream(&stream);
}

TEST_F(ChunkStreamTest, BeginChecksReportAndTheAnswerDecides) {
    enum Setup { kNoBuffer, kNoChunk, kChunkTooBig, kRunning };
    struct Row {
        Setup setup;
        std::int16_t answer;
        int begins;
        const char* text;
    };
    // Each setup has one thing wrong. Answer 1 makes BeginStreaming fail with 0, while with 0 it
    // carries on and succeeds, even with a chunk size of 128 over a 64-byte buffer or on a stream
    // already running.
    const Row rows[] = {
        {kNoBuffer, 1, 0, "xStream buffer not properly set"},
        {kNoChunk, 1, 0, "No chunk size specified for stream."},
        {kChunkTooBig, 1, 0, "Chunk size specified is larger than buffer."},
        {kRunning, 1, 0, "Call made to BeginStreaming for a running stream."},
        {kChunkTooBig, 0, 1, "Chunk size specified is larger than buffer."},
        {kRunning, 0, 1, "Call made to BeginStreaming for a running stream."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        StreamHdl stream = 0;
        ASSERT_EQ(CreateMemoryStream(&stream, source_.data(), 100), 1);
        std::vector<std::uint8_t> buffer(64);
        SetStreamBuffer(stream, row.setup == kNoBuffer ? nullptr : buffer.data(), 64);
        SetStreamChunkSize(stream, row.setup == kNoChunk ? 0 : row.setup == kChunkTooBig ? 128 : 32);
        if (row.setup == kRunning) {
            ASSERT_EQ(BeginStreaming(stream), 1);
        }
        // Cleared after the setup, so the one report counted below comes from the call under test.
        gReports = 0;
        gAnswer = row.answer;
        EXPECT_EQ(BeginStreaming(stream), row.begins);
        EXPECT_EQ(gReports, 1);
        EXPECT_EQ(gLastText, row.text);
        EXPECT_EQ(gLastCode, kStreamErrorBegin);
        DestroyStream(&stream);
    }
}

TEST_F(ChunkStreamTest, TheDefaultHandlerShowsAFatalBoxAndBeginFails) {
    // Static because the lambda is passed without a capture and could not reach a local variable.
    static std::string shown;
    SetDefaultErrorHandler(nullptr);
    SetErrorBoxFunction([](const std::string& text, const std::string&, std::uint32_t) {
        shown = text;
        return 1;
    });
    StreamHdl stream = 0;
    ASSERT_EQ(CreateMemoryStream(&stream, source_.data(), 100), 1);
    std::vector<std::uint8_t> buffer(64);
    SetStreamBuffer(stream, buffer.data(), 64);
    // No chunk size was set, which is the error this call has to meet.
    EXPECT_EQ(BeginStreaming(stream), 0);
    EXPECT_NE(shown.find("FATAL"), std::string::npos);
    EXPECT_NE(shown.find("No chunk size specified for stream."), std::string::npos);
    // The box function is global and TearDown does not restore it, so the test takes it out
    // itself.
    SetErrorBoxFunction(nullptr);
    DestroyStream(&stream);
}

TEST_F(ChunkStreamTest, AShortReadPausesAndTheAnswerRetriesGivesUpOrKeepsWhatCame) {
    struct Row {
        std::int16_t answer;
        int result;
        int reports;
        std::uint32_t chunk;
        std::uint32_t state;
    };
    // The region claims 1000 bytes past the file's end, so only 600 can ever arrive.
    const Row rows[] = {
        {1, 0, 1, 0, kStreamPaused},                // give up: the stream waits paused
        {0, 1, 1, 600, kStreamRunning},             // go on with the bytes that did come
        {-1, 0, kStreamRetryCap, 0, kStreamPaused}, // a handler that always retries is obeyed only so often
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        const FileId file = FileOpen(path_.c_str(), kFileRead);
        StreamHdl stream = 0;
        // Bytes 19400 to 20399 are asked for, but the file ends at 20000, so a chunk of 1000
        // brings 600.
        ASSERT_EQ(CreateFileStream(&stream, file, 19400, 1000), 1);
        std::vector<std::uint8_t> buffer(1000);
        SetStreamBuffer(stream, buffer.data(), 1000);
        SetStreamChunkSize(stream, 1000);
        gAnswer = row.answer;
        gReports = 0;
        EXPECT_EQ(BeginStreaming(stream), row.result);
        // The count shows how often the read was tried: once for a final answer, and up to the cap
        // when the handler keeps asking for a retry. Without that cap the last row would never
        // return.
        EXPECT_EQ(gReports, row.reports);
        EXPECT_EQ(gLastText, "xStream READ failure. xStream suspended");
        EXPECT_EQ(gLastCode, kStreamErrorRead);
        EXPECT_EQ(GetStreamState(stream), row.state);
        // Where the short chunk was accepted, position, fill count and chunk size must all go by
        // the 600 bytes that came, not by the 1000 requested.
        if (row.chunk != 0) {
            std::uint32_t size = 0;
            GetStreamLastChunk(stream, &size);
            EXPECT_EQ(GetStreamPosition(stream), row.chunk);
            EXPECT_EQ(GetStreamBytesInBuffer(stream), row.chunk);
            EXPECT_EQ(size, row.chunk);
        }
        DestroyStream(&stream);
        FileClose(file);
    }
}

TEST_F(ChunkStreamTest, SeekClampsToTheSourceAndPausesNest) {
    StreamHdl stream = 0;
    ASSERT_EQ(CreateMemoryStream(&stream, source_.data(), 100), 1);
    struct Row {
        std::int32_t offset;
        int origin;
        std::uint32_t position;
    };
    // Origin 0 counts from the start, 1 from the current position and 2 backwards from the end, so
    // 5 gives 95 and -1 would give 101, cut to 100. Rows build on each other: 30 + 10 = 40, then
    // 40 + 1000 is cut to 100.
    const Row rows[] = {{5, 2, 95}, {-5, 0, 0}, {30, 0, 30}, {10, 1, 40}, {1000, 1, 100}, {-1, 2, 100}};
    for (const Row& row : rows) {
        EXPECT_EQ(SeekStream(stream, row.offset, row.origin), 1);
        EXPECT_EQ(GetStreamPosition(stream), row.position) << row.offset << " from " << row.origin;
    }
    EXPECT_EQ(RewindStream(stream), 1);
    EXPECT_EQ(GetStreamPosition(stream), 0u);

    std::vector<std::uint8_t> buffer(50);
    SetStreamBuffer(stream, buffer.data(), 50);
    SetStreamChunkSize(stream, 10);
    ASSERT_EQ(BeginStreaming(stream), 1);
    PauseStreaming(stream);
    PauseStreaming(stream);
    EXPECT_EQ(GetStreamState(stream), kStreamPaused);
    // One resume undoes both pauses; they are not counted. The second pause must not save "paused"
    // as the state to return to, or the stream would never run again.
    ResumeStreaming(stream);
    EXPECT_EQ(GetStreamState(stream), kStreamRunning) << "a second pause keeps the state to resume";
    StopStreaming(stream);
    ASSERT_EQ(BeginStreaming(stream), 1) << "a stopped stream begins again from the start";
    // The earlier run had already read 10 bytes, so without a return to the start this would be
    // 20.
    EXPECT_EQ(GetStreamPosition(stream), 10u);
    DestroyStream(&stream);
}

TEST_F(ChunkStreamTest, MessageAnswersAndTheExternalSource) {
    struct Row {
        int message;
        int answer;
    };
    const Row rows[] = {{1, 0}, {2, 1}, {4, 1}, {5, 1}, {7, 1}, {9, 1}, {12, 1}, {13, 1}, {14, 1}, {200, 1}};
    StreamHdl stream = 0;
    ASSERT_EQ(CreateStream(&stream), 1);
    for (const Row& row : rows) {
        EXPECT_EQ(DefaultStreamHandler(stream, row.message), row.answer) << row.message;
    }
    // The producer writes into the buffer itself; the stream only counts what it was given room for.
    static std::uint8_t* fillAt = nullptr;
    SetStreamSourceKind(stream, kStreamSourceExternal);
    std::vector<std::uint8_t> buffer(8);
    SetStreamBuffer(stream, buffer.data(), 8);
    SetStreamChunkSize(stream, 3);
    fillAt = buffer.data();
    SetStreamCallback(stream, [](StreamHdl s, int message) {
        if (message == kStreamReadChunk || message == kStreamService) {
            // The fill count is still that of the chunks before, so the marks land at 0, 3 and 6,
            // the starts of the three chunks checked below.
            fillAt[GetStreamBytesInBuffer(s)] = 0xAB;
        }
        return message == kStreamService ? kStreamReadChunk : message;
    });
    ASSERT_EQ(BeginStreaming(stream), 1);
    ServiceStream(stream);
    EXPECT_EQ(GetStreamBytesInBuffer(stream), 6u);
    ServiceStream(stream);
    std::uint32_t size = 0;
    GetStreamLastChunk(stream, &size);
    EXPECT_EQ(size, 8u) << "the third chunk fits only 2 and fills the buffer, which is handed over";
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[3], 0xAB);
    EXPECT_EQ(buffer[6], 0xAB);
    DestroyStream(&stream);
}

TEST_F(ChunkStreamTest, ServiceAllStopsAtTheFirstStreamThatFails) {
    static int serviced = 0;
    // A static keeps its value between runs of the test in one process, so it is set back here.
    serviced = 0;
    const StreamCallback counting = [](StreamHdl, int message) {
        serviced += message == kStreamService ? 1 : 0;
        return message;
    };
    // Answering a service message with kStreamNothing is what counts as a failure; handing the
    // message back counts as success.
    const StreamCallback failing = [](StreamHdl, int message) {
        return message == kStreamService ? kStreamNothing : message;
    };
    StreamHdl first = 0;
    StreamHdl second = 0;
    StreamHdl third = 0;
    ASSERT_EQ(CreateStream(&first), 1);
    ASSERT_EQ(CreateStream(&second), 1);
    ASSERT_EQ(CreateStream(&third), 1);
    SetStreamCallback(first, counting);
    SetStreamCallback(second, failing);
    SetStreamCallback(third, counting);
    // Streams are serviced in the order they were created: the first is counted, the second fails
    // and the third is not reached. The next pass reaches all three, which makes 1 + 3 = 4.
    EXPECT_EQ(ServiceAllStreams(), 0);
    EXPECT_EQ(serviced, 1);
    SetStreamCallback(second, counting);
    EXPECT_EQ(ServiceAllStreams(), 1);
    EXPECT_EQ(serviced, 4);
    // Shutting down destroys the streams still alive (checked in TearDown).
}

} // namespace
