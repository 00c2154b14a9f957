/*
 * Pins down the stored byte layout of tags, numbers and strings, and how streams over memory,
 * handles and files behave at their limits. Most tests open a stream over a prepared block, read
 * or write fields in order, and then look at the values, the position and the failure flag. A tag
 * read first sets the stream's swap flag, and the fields after it are turned round accordingly;
 * tests without a tag set the flag by hand.
 */
#include "engine/core/byte_stream.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/fixtures/tagged_file.h"
#include "tools/fixtures/temp_dir.h"

namespace {

// Runs a writer over a 64-byte block and cuts the block at the stream position, so a comparison
// covers the exact bytes and their number. The 0xEE filling makes a byte that was skipped rather
// than written stand out from a stored zero.
std::vector<std::uint8_t> Written(void (*write)(ByteStream&)) {
    std::vector<std::uint8_t> block(64, 0xEE);
    ByteStream s;
    ByteStreamOpenMemory(s, block.data(), static_cast<std::uint32_t>(block.size()));
    write(s);
    block.resize(static_cast<std::size_t>(ByteStreamTell(s)));
    return block;
}

struct TagCase {
    std::uint8_t kind;
    std::uint8_t version;
};

// Every kind and version the program's formats carry.
const TagCase kTagsInUse[] = {
    {kTagKindAnimSequence, kTagVersionAnimSequence},
    {kTagKindAnimTransitions, kTagVersionAnimTransitions},
    {kTagKindSoundSet, kTagVersionSoundSet},
    {kTagKindLevelFile, kTagVersionLevelFile},
    {kTagKindLevelSet, kTagVersionLevelSet},
    {kTagKindObjectGroup, kTagVersionObjectGroup},
    {kTagKindConfig, kTagVersionConfig},
    {kTagKindSavedGame, kTagVersionSavedGame},
    {kTagKindHiScores, kTagVersionHiScores},
};

TEST(FileTagTest, TheLevelFileTagHasItsKnownValueAndBytes) {
    // From the low byte up: version 23 (0x17), kind 27 (0x1B), the marker 0x7E and a check byte
    // that brings the XOR of all four to 0xAA. Here 0x17 ^ 0x1B ^ 0x7E = 0x72, and 0x72 ^ 0xAA =
    // 0xD8.
    EXPECT_EQ(FileTagMake(27, 23), 0xD87E1B17u);
    EXPECT_EQ(Written([](ByteStream& s) { ByteStreamWriteTag(s, 27, 23); }),
              (std::vector<std::uint8_t>{0x17, 0x1B, 0x7E, 0xD8}));
    // Reversed, the marker moves from the third byte to the second, and that place is what reveals
    // the foreign byte order.
    EXPECT_TRUE(FileTagNeedsSwap(0x171B7ED8u));
    EXPECT_TRUE(FileTagValid(0x171B7ED8u));
    EXPECT_EQ(Reverse32(0x171B7ED8u), 0xD87E1B17u);
}

TEST(FileTagTest, EveryTagInUseReadsBackInEitherByteOrder) {
    for (const TagCase& c : kTagsInUse) {
        FileTag tag = FileTagMake(c.kind, c.version);
        EXPECT_EQ(fixtures::FileTagWord(c.kind, c.version), tag);
        EXPECT_TRUE(FileTagValid(tag));
        EXPECT_FALSE(FileTagNeedsSwap(tag));
        EXPECT_EQ(FileTagType(tag), c.kind);
        EXPECT_EQ(FileTagVersion(tag), c.version);
        // XOR does not depend on the order of the bytes, so this check holds for a reversed tag as
        // well and cannot tell the two orders apart.
        EXPECT_EQ((tag ^ (tag >> 8) ^ (tag >> 16) ^ (tag >> 24)) & 0xFF, 0xAAu);
        EXPECT_TRUE(FileTagValid(Reverse32(tag)));
        EXPECT_TRUE(FileTagNeedsSwap(Reverse32(tag)));
        // The same fields are written in both byte orders and must read back alike; a reader sees
        // the difference in the swap flag alone, since the tag is handed over already turned into
        // the native order.
        for (bool other : {false, true}) {
            fixtures::TaggedWriter w(c.kind, c.version, other);
            w.U16(0x1234).U32(0xA1B2C3D4u);
            ByteStream s;
            ByteStreamOpenMemory(s, w.Data().data(), static_cast<std::uint32_t>(w.Size()));
            FileTag read = 0;
            ASSERT_EQ(ByteStreamReadTag(s, c.kind, read), FileTagStatus::kOk);
            EXPECT_EQ(read, tag);
            EXPECT_EQ(s.swap, other ? 1 : 0);
            EXPECT_EQ(ByteStreamReadU16(s), 0x1234);
            EXPECT_EQ(ByteStreamReadU32(s), 0xA1B2C3D4u);
            EXPECT_FALSE(ByteStreamFailed(s));
        }
    }
}

TEST(FileTagTest, SwapHelpersFollowTheTag) {
    // The helpers take the tag as it was stored, not yet reversed: its byte order decides whether
    // a value is turned round or passed through.
    FileTag ours = FileTagMake(30, 12);
    FileTag theirs = Reverse32(ours);
    EXPECT_EQ(FileTagSwap16(ours, 0x0102), 0x0102);
    EXPECT_EQ(FileTagSwap16(theirs, 0x0102), 0x0201);
    EXPECT_EQ(FileTagSwap32(ours, 0x01020304u), 0x01020304u);
    EXPECT_EQ(FileTagSwap32(theirs, 0x01020304u), 0x04030201u);
}

TEST(FileTagTest, DataThatIsNotTheExpectedTagIsRefused) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int kind;
        FileTagStatus status;
    };
    // In the third row 0xD9 in place of 0xD8 makes the XOR 0xAB. The bytes 0C 1E 7E C6 are a sound
    // tag of kind 30, version 12, so they fail when kind 27 is asked for and pass for any kind or,
    // reversed, for kind 30.
    const Case cases[] = {
        {{0x17, 0x1B, 0x7E}, 27, FileTagStatus::kShort},
        {{}, 27, FileTagStatus::kShort},
        {{0x17, 0x1B, 0x7E, 0xD9}, 27, FileTagStatus::kNotATag},
        {{'R', 'I', 'F', 'F'}, kFileTagAnyKind, FileTagStatus::kNotATag},
        {{0x0C, 0x1E, 0x7E, 0xC6}, 27, FileTagStatus::kWrongKind},
        {{0x0C, 0x1E, 0x7E, 0xC6}, kFileTagAnyKind, FileTagStatus::kOk},
        {{0xC6, 0x7E, 0x1E, 0x0C}, 30, FileTagStatus::kOk},
        // The bytes XOR to 0xAA but the marker stands where neither byte order puts it.
        {{0xD8, 0x1B, 0x17, 0x7E}, kFileTagAnyKind, FileTagStatus::kNotATag},
        {{0x7E, 0x1B, 0x17, 0xD8}, kFileTagAnyKind, FileTagStatus::kNotATag},
    };
    for (const Case& c : cases) {
        ByteStream s;
        // For the empty row the pointer may be null, as data() of an empty vector is allowed to
        // be; the size of 0 has to be enough.
        ByteStreamOpenMemory(s, static_cast<const void*>(c.bytes.data()), static_cast<std::uint32_t>(c.bytes.size()));
        FileTag tag = 0;
        EXPECT_EQ(ByteStreamReadTag(s, c.kind, tag), c.status) << c.bytes.size();
        // A wrong kind sets the failure flag too, although all four bytes were there to read.
        EXPECT_EQ(ByteStreamFailed(s), c.status != FileTagStatus::kOk);
    }
}

TEST(FileTagTest, ReversingCopies) {
    const std::uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t out[8] = {};
    // Each 32-bit half is reversed on its own and the halves keep their places, unlike a reversal
    // of all eight bytes.
    CopyReversed32Pair(out, in);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), (std::vector<std::uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    // Source and destination are the same here, so the copy must not overwrite a byte it still has
    // to read.
    CopyReversed32(out, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    CopyReversed16(out, in);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
}

TEST(StringTest, StoredForms) {
    // A string is stored as a 16-bit length, which counts the terminator, and then its bytes. Null
    // is the length -1 with nothing behind it, while the empty string has length 1 and a lone zero
    // byte, so the two stay distinct.
    EXPECT_EQ(Written([](ByteStream& s) { ByteStreamWriteString(s, nullptr); }),
              (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(Written([](ByteStream& s) { ByteStreamWriteString(s, "ab"); }),
              (std::vector<std::uint8_t>{0x03, 0x00, 'a', 'b', 0x00}));
    EXPECT_EQ(Written([](ByteStream& s) { ByteStreamWriteString(s, ""); }),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x00}));
}

TEST(StringTest, ReadingInEitherByteOrderAndAfterTheNullForms) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t swap;
        std::int16_t length;
        std::string text;
    };
    // Zero and negative lengths carry no text: the buffer keeps its old content and the stream
    // stands right behind the length. The last byte, 0x2A, shows where reading continues.
    const Case cases[] = {
        {{0x03, 0x00, 'a', 'b', 0x00, 0x2A}, 0, 3, "ab"},
        {{0x00, 0x03, 'a', 'b', 0x00, 0x2A}, 1, 3, "ab"},
        {{0xFF, 0xFF, 0x2A}, 0, -1, "keep"},
        {{0x00, 0x00, 0x2A}, 1, 0, "keep"},
        {{0x00, 0x80, 0x2A}, 0, -32768, "keep"},
    };
    for (const Case& c : cases) {
        ByteStream s;
        ByteStreamOpenMemory(s, static_cast<const void*>(c.bytes.data()), static_cast<std::uint32_t>(c.bytes.size()));
        s.swap = c.swap;
        char buffer[16] = "keep";
        EXPECT_EQ(ByteStreamReadString(s, buffer), c.length);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(ByteStreamReadU8(s), 0x2A) << "the next field must follow the string";
    }
}

TEST(StringTest, ATextLongerThanTheBufferIsCutAndTheNextFieldStillLinesUp) {
    fixtures::TaggedWriter w;
    w.String("abcdefgh").U16(0xBEEF);
    ByteStream s;
    ByteStreamOpenMemory(s, w.Data().data(), static_cast<std::uint32_t>(w.Size()));
    char small[4] = {'x', 'x', 'x', 'x'};
    // The answer is the stored length, 8 characters and the terminator, not what fitted. Three
    // characters and a terminator go into the buffer, the rest is skipped, and a cut like this
    // does not count as a failure.
    EXPECT_EQ(ByteStreamReadString(s, small), 9);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(ByteStreamReadU16(s), 0xBEEF);
    EXPECT_FALSE(ByteStreamFailed(s));
}

TEST(StringTest, AStringCutShortByTheEndOfTheDataFails) {
    // A length of 10 with only three bytes behind it: the answer is what was there, never the length.
    const std::uint8_t bytes[] = {0x0A, 0x00, 'a', 'b', 'c'};
    struct Case {
        std::size_t bufferSize;
        std::int16_t answer;
        const char* text;
    };
    // The answer stays 3, the bytes that were present, whatever the buffer holds. A buffer of 3
    // keeps two characters and the terminator, and a buffer of size 0 must not be touched at all.
    const Case cases[] = {{32, 3, "abc"}, {3, 3, "ab"}, {2, 3, "a"}, {0, 3, "xxxx"}};
    ByteStream s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        ByteStreamOpenMemory(s, static_cast<const void*>(bytes), sizeof bytes);
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        // Ends the filling after four characters, so the untouched buffer of the last row can be
        // compared as "xxxx".
        buffer[4] = '\0';
        EXPECT_EQ(ByteStreamReadString(s, std::span<char>(buffer, c.bufferSize)), c.answer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_TRUE(ByteStreamFailed(s));
    }

    ByteStreamOpenMemory(s, static_cast<const void*>(bytes), sizeof bytes);
    // Null also stands for a stored null string; the failure flag is what tells a cut string from
    // that.
    EXPECT_EQ(ByteStreamReadNewString(s), nullptr);
    EXPECT_TRUE(ByteStreamFailed(s));
}

TEST(StringTest, NewStringsHaveTheStoredLengthAndAreAlwaysTerminated) {
    // The stored length of 3 should include a terminator but the third byte is 'c'. The reader
    // puts the terminator in its place, giving "ab" rather than text without an end.
    const std::uint8_t unterminated[] = {0x03, 0x00, 'a', 'b', 'c'};
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(unterminated), sizeof unterminated);
    std::unique_ptr<char[]> text = ByteStreamReadNewString(s);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "ab");

    fixtures::TaggedWriter w(true);
    w.String(nullptr).String("level one");
    ByteStreamOpenMemory(s, w.Data().data(), static_cast<std::uint32_t>(w.Size()));
    s.swap = 1;
    // A stored null string, read in the reversed byte order; it is no failure, as the last check
    // of the test confirms.
    EXPECT_EQ(ByteStreamReadNewString(s), nullptr);
    text = ByteStreamReadNewString(s);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "level one");
    EXPECT_FALSE(ByteStreamFailed(s));
}

TEST(StringTest, ATextTooLongForItsLengthIsRefused) {
    // With its terminator the text needs a length of 40001, beyond the 32767 a signed 16-bit
    // length can hold. The block is big enough, so the length alone is the reason for the refusal,
    // and not even the length field may be written.
    std::string huge(40000, 'h');
    std::vector<std::uint8_t> block(50000);
    ByteStream s;
    ByteStreamOpenMemory(s, block.data(), static_cast<std::uint32_t>(block.size()));
    EXPECT_EQ(ByteStreamWriteString(s, huge.c_str()), 0u);
    EXPECT_TRUE(ByteStreamFailed(s));
    EXPECT_EQ(ByteStreamTell(s), 0);
}

TEST(MemoryStreamTest, SeeksStayInsideTheBlock) {
    std::vector<std::uint8_t> block(100);
    struct Case {
        std::int32_t offset;
        int origin;
        std::int32_t answer;
        std::uint32_t position;
    };
    // Each row starts from position 50. The end itself, 100, is a valid position, but 101 and -1
    // are not: such a seek answers -1, sets the failure flag and leaves the position at 50.
    const Case cases[] = {
        {-4, kFileSeekEnd, 96, 96},       {0, kFileSeekEnd, 100, 100},  {10, kFileSeekStart, 10, 10},
        {1, kFileSeekEnd, -1, 50},        {-1, kFileSeekStart, -1, 50}, {-51, kFileSeekCurrent, -1, 50},
        {50, kFileSeekCurrent, 100, 100},
    };
    for (const Case& c : cases) {
        ByteStream s;
        ByteStreamOpenMemory(s, block.data(), 100);
        ByteStreamSeek(s, 50, kFileSeekStart);
        EXPECT_EQ(ByteStreamSeek(s, c.offset, c.origin), c.answer) << c.offset << "/" << c.origin;
        EXPECT_EQ(s.position, c.position);
        EXPECT_EQ(ByteStreamFailed(s), c.answer < 0);
    }
}

TEST(MemoryStreamTest, TransfersStopAtTheEndOfTheBlock) {
    std::vector<std::uint8_t> block = {1, 2, 3, 4, 5, 6};
    ByteStream s;
    ByteStreamOpenMemory(s, block.data(), 6);
    ByteStreamSeek(s, 4, kFileSeekStart);
    std::array<std::uint8_t, 8> out{};
    out.fill(0xCC);
    // Two bytes remain from position 4, so two are delivered and the rest of the buffer keeps its
    // 0xCC. The short transfer sets the failure flag, and a number read after it comes back as 0.
    EXPECT_EQ(ByteStreamRead(s, out.data(), 8), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 0xCC);
    EXPECT_TRUE(ByteStreamFailed(s));
    EXPECT_EQ(ByteStreamReadU32(s), 0u);

    ByteStreamOpenMemory(s, block.data(), 6);
    ByteStreamSeek(s, 5, kFileSeekStart);
    // One byte of room takes the low byte, 0xDD, because numbers are stored low byte first. The
    // answer counts what was written, not the size of the field.
    EXPECT_EQ(ByteStreamWriteU32(s, 0xAABBCCDDu), 1u);
    EXPECT_EQ(block[5], 0xDD);
    EXPECT_TRUE(ByteStreamFailed(s));
    EXPECT_EQ(ByteStreamRemaining(s), 0u);
}

TEST(MemoryStreamTest, AReadOnlyBlockIsNeverWritten) {
    const std::uint8_t block[4] = {9, 9, 9, 9};
    ByteStream s;
    // The overload taking const void* opens the block for reading, so a write transfers nothing
    // and fails.
    ByteStreamOpenMemory(s, static_cast<const void*>(block), 4);
    EXPECT_EQ(ByteStreamWriteU16(s, 0), 0u);
    EXPECT_TRUE(ByteStreamFailed(s));
    EXPECT_EQ(block[0], 9);
}

TEST(MemoryStreamTest, AStreamOfNoKindDoesNothing) {
    std::uint8_t byte = 7;
    ByteStream s;
    EXPECT_EQ(ByteStreamRead(s, &byte, 1), 0u);
    EXPECT_EQ(ByteStreamWrite(s, &byte, 1), 0u);
    // Without a kind a seek answers 0, not the -1 that a refused seek gives on a memory block.
    EXPECT_EQ(ByteStreamSeek(s, 1, kFileSeekStart), 0);
    EXPECT_EQ(byte, 7);
}

TEST(MemoryStreamTest, AStreamOverAHandleHoldsItsLock) {
    ASSERT_EQ(MemHandleInit(1000, 200), 1);
    MemHandle h = MemHandleAlloc(8);
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(h));
    p[0] = 0x34;
    p[1] = 0x12;
    // The test's own lock is given up first, so the lock seen after opening belongs to the stream.
    MemHandleUnlock(h);
    ByteStream s;
    ASSERT_EQ(ByteStreamOpenHandle(s, h), 1);
    EXPECT_EQ(MemHandleIsLocked(h), 1);
    EXPECT_EQ(ByteStreamReadU16(s), 0x1234);
    EXPECT_EQ(ByteStreamRemaining(s), 6u);
    ByteStreamClose(s);
    EXPECT_EQ(MemHandleIsLocked(h), 0);
    // Handle 0 is refused, and the stream left behind reads as 0.
    EXPECT_EQ(ByteStreamOpenHandle(s, 0), 0);
    EXPECT_EQ(ByteStreamReadU8(s), 0);
    MemHandleFree(&h);
    MemHandleShutdown();
}

TEST(FileStreamTest, FieldsWrittenToAFileReadBackAndAShortFileFails) {
    FileInit();
    fixtures::TempDir dir;
    std::string path = dir.File("settings.dat");
    ASSERT_EQ(FileCreate(path.c_str(), kFileAttributeNormal), kFileErrorNone);
    FileId id = FileOpen(path.c_str(), kFileRead | kFileWrite);
    ByteStream s;
    ByteStreamOpenFile(s, id);
    ByteStreamWriteTag(s, kTagKindHiScores, kTagVersionHiScores);
    ByteStreamWriteU16(s, 0xFFFE);
    ByteStreamWriteString(s, "Ann");
    ByteStreamWriteU32(s, 0x80000001u);
    EXPECT_FALSE(ByteStreamFailed(s));
    // The second stream is opened over the same file id, so the file has to stand at the start
    // again before the tag is read.
    EXPECT_EQ(ByteStreamSeek(s, 0, kFileSeekStart), 0);

    ByteStreamOpenFile(s, id);
    FileTag tag = 0;
    ASSERT_EQ(ByteStreamReadTag(s, kTagKindHiScores, tag), FileTagStatus::kOk);
    EXPECT_EQ(FileTagVersion(tag), kTagVersionHiScores);
    EXPECT_EQ(ByteStreamReadI16(s), -2);
    char name[8];
    EXPECT_EQ(ByteStreamReadString(s, name), 4);
    EXPECT_STREQ(name, "Ann");
    // The tag took 4 bytes, the number 2 and the string 2 + 4, which leaves the last 32-bit field.
    EXPECT_EQ(ByteStreamRemaining(s), 4u);
    EXPECT_EQ(ByteStreamReadI32(s), static_cast<std::int32_t>(0x80000001u));
    EXPECT_FALSE(ByteStreamFailed(s));
    // One byte past the end answers 0, which a stored zero would too; the failure flag is what
    // tells them apart.
    EXPECT_EQ(ByteStreamReadU8(s), 0);
    EXPECT_TRUE(ByteStreamFailed(s));
    FileInit();
}

} // namespace
