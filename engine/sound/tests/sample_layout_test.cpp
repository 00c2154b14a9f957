/*
 * Reads the headers of small sound files built in memory and checks the layout they yield: format,
 * rate, data offset, stored blocks and loop points. A layout holds positions and not samples, so
 * Decode needs the file's bytes again to run the converter over the region it names. Decoded
 * samples are compared with those of an independent reader. The refusal tests damage files that
 * would otherwise be read, and the last test reads one through a region of a larger host file.
 * Block counts and loop points are in stored blocks, which for IMA means packets of 64 frames.
 */
#include "engine/sound/sample_layout.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/fixtures/sndfile_reference.h"
#include "tools/fixtures/sound_writer.h"
#include "tools/fixtures/temp_dir.h"

namespace {

using fixtures::AiffSpec;

// Wraps the bytes in a memory source that lives only for this call. The result is false for a
// refused file.
bool ReadAiff(const std::vector<std::uint8_t>& bytes, StoredSampleLayout& layout) {
    SampleSource source = SampleSource::Memory(bytes.data(), bytes.size());
    return ReadAiffLayout(source, layout);
}

bool ReadSnd(const std::vector<std::uint8_t>& bytes, StoredSampleLayout& layout) {
    SampleSource source = SampleSource::Memory(bytes.data(), bytes.size());
    return ReadSndLayout(source, layout);
}

// Gives interleaved frames in which channel c sounds at c + 1 times the base pitch, so that
// swapped or merged channels cannot compare equal. The peak of 12000 stays well inside 16 bits.
std::vector<std::int16_t> Tone(std::size_t frames, int channels, double hz = 440.0, double rate = 22050.0) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<std::int16_t>(12000.0 * std::sin(6.2831853 * hz * (c + 1) * i / rate)));
        }
    }
    return out;
}

AiffSpec Pcm16(std::size_t frames, std::uint16_t channels = 1) {
    AiffSpec s;
    s.channels = channels;
    s.data = fixtures::BigEndianPcm16(Tone(frames, channels));
    return s;
}

// Decodes a stored layout whole with the converter.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& file, const StoredSampleLayout& l) {
    // LayoutFrames turns stored blocks into frames and FormatFrameSize gives the decoded bytes of
    // one. Ten stereo IMA blocks need 640 x 4 = 2560 bytes, though only 680 are stored.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(LayoutFrames(l)) * FormatFrameSize(l.format));
    // The frame count returned is not looked at: frames left unconverted stay zero and show in the
    // caller's comparison.
    ConvertBlocks(l.format, out.data(), file.data() + l.dataOffset, l.storedBlocks);
    return out;
}

// Joins byte pairs low byte first, the order in which the converter writes them. An odd last byte
// is dropped.
std::vector<std::int16_t> AsS16(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> v;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        v.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return v;
}

TEST(SampleLayoutTest, SndKindsAndSizes) {
    StoredSampleLayout l;
    ASSERT_TRUE(ReadSnd(fixtures::BuildSnd(3, 11025, std::vector<std::uint8_t>(1000, 0x80)), l));
    EXPECT_EQ(l.format, kFormatU8Mono);
    EXPECT_EQ(l.storedBlocks, 1000u); // a resource of 1006 bytes
    EXPECT_EQ(l.fileRate, 11025);
    EXPECT_EQ(l.dataOffset, 6u);
    // Without loop information the loop spans the whole sound.
    EXPECT_EQ(l.loopStart, 0u);
    EXPECT_EQ(l.loopEnd, 1000u);

    // Kind 4 carries its own frame count in a header of 8 bytes, two more than kind 3. Of the 50
    // data bytes only the declared 40 are taken.
    ASSERT_TRUE(ReadSnd(fixtures::BuildSnd(4, 8000, std::vector<std::uint8_t>(50, 1), 40), l));
    EXPECT_EQ(l.storedBlocks, 40u);
    EXPECT_EQ(l.dataOffset, 8u);
    EXPECT_EQ(l.fileRate, 8000);

    // Kind 5 is unknown, and the five-byte resource ends inside the header. The count of
    // 0xFFFFFFFF would wrap to a small number if a header size were added to it in 32 bits, and so
    // pass a careless bounds check.
    const std::vector<std::vector<std::uint8_t>> refused = {
        fixtures::BuildSnd(5, 8000, std::vector<std::uint8_t>(10, 1)),
        {3, 0, 0, 0, 0x40},                                                // size 5
        fixtures::BuildSnd(3, 8000, {}),                                   // no frames
        fixtures::BuildSnd(4, 8000, std::vector<std::uint8_t>(50, 1), 51), // frames past the data
        fixtures::BuildSnd(4, 8000, std::vector<std::uint8_t>(50, 1), 0xFFFFFFFF),
        fixtures::BuildSnd(3, 0, std::vector<std::uint8_t>(10, 1)), // rate 0
        {},
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_FALSE(ReadSnd(refused[i], l)) << i;
    }
}

TEST(SampleLayoutTest, AiffFormatsByBitsChannelsAndCompression) {
    struct Case {
        bool aifc;
        const char* compression;
        std::uint16_t channels, bits;
        SampleFormat format;
    } const cases[] = {
        {false, "none", 1, 8, kFormatS8Mono},     {false, "none", 2, 8, kFormatS8Stereo},
        {false, "none", 1, 16, kFormatS16BeMono}, {true, "none", 2, 16, kFormatS16BeStereo},
        {true, "ima4", 1, 16, kFormatIma4Mono},   {true, "ima4", 2, 16, kFormatIma4Stereo},
    };
    for (const Case& c : cases) {
        AiffSpec s;
        s.aifc = c.aifc;
        s.compression = c.compression;
        s.channels = c.channels;
        s.bits = c.bits;
        s.rate = 22050;
        // 680 zero bytes are a whole number of blocks in each format of the table, for instance 20
        // mono or 10 stereo IMA blocks. The contents do not matter, because only the header's
        // reading is checked.
        s.data.assign(68u * 10, 0);
        StoredSampleLayout l;
        ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l)) << c.compression << c.channels << c.bits;
        EXPECT_EQ(l.format, c.format);
        EXPECT_EQ(l.fileRate, 22050);
    }
}

TEST(SampleLayoutTest, StereoImaOfTenPacketsGives640Frames) {
    AiffSpec s;
    s.aifc = true;
    s.compression = "ima4";
    s.channels = 2;
    s.data = fixtures::EncodeIma4(Tone(640, 2), 2);
    // 640 frames are 10 packets of 64 for each channel, and a pair of packets takes 68 bytes.
    ASSERT_EQ(s.data.size(), 10u * 68);
    const auto file = fixtures::BuildAiff(s);
    StoredSampleLayout l;
    ASSERT_TRUE(ReadAiff(file, l));
    EXPECT_EQ(l.format, kFormatIma4Stereo);
    EXPECT_EQ(l.storedBlocks, 10u);
    EXPECT_EQ(LayoutFrames(l), 640u);
    EXPECT_EQ(FormatFrameSize(l.format), 4);
    // The loop end is counted in blocks, so it is 10 and not 640.
    EXPECT_EQ(l.loopEnd, 10u);
    // The golden frames are the independent reader's.
    const fixtures::ReferenceSound ref = fixtures::DecodeWithSndfile(file);
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(AsS16(Decode(file, l)), ref.samples);
}

TEST(SampleLayoutTest, DecodedDataEqualsTheIndependentReader) {
    std::vector<AiffSpec> specs;
    specs.push_back(Pcm16(1000, 1));
    specs.push_back(Pcm16(777, 2));
    for (std::uint16_t channels : {1, 2}) {
        AiffSpec ima;
        ima.aifc = true;
        ima.compression = "ima4";
        ima.channels = channels;
        // Nine whole packets, so the encoder has no partial packet to fill and the frame counts
        // can match exactly.
        ima.data = fixtures::EncodeIma4(Tone(64 * 9, channels), channels);
        specs.push_back(ima);
    }
    AiffSpec s8;
    s8.bits = 8;
    s8.channels = 2;
    for (int i = 0; i < 600; ++i) {
        // Because 7 and 256 share no factor, the wrapped products pass through each byte value
        // within 256 steps, which covers both ends of the signed range.
        s8.data.push_back(static_cast<std::uint8_t>(i * 7));
    }
    specs.push_back(s8);
    for (const AiffSpec& s : specs) {
        SCOPED_TRACE(s.compression + std::to_string(s.channels) + "/" + std::to_string(s.bits));
        const auto file = fixtures::BuildAiff(s);
        StoredSampleLayout l;
        ASSERT_TRUE(ReadAiff(file, l));
        const fixtures::ReferenceSound ref = fixtures::DecodeWithSndfile(file);
        ASSERT_TRUE(ref.ok);
        EXPECT_EQ(ref.rate, l.fileRate);
        EXPECT_EQ(ref.channels, FormatChannels(l.format));
        // Stops here on a wrong length, since comparing the samples would then say little.
        ASSERT_EQ(ref.frames, LayoutFrames(l));
        const auto ours = Decode(file, l);
        std::vector<std::int16_t> values;
        if (FormatBits(l.format) == 8) {
            for (std::uint8_t u : ours) {
                // Decoded 8-bit samples are unsigned around 128 while the reference gives 16-bit
                // values. 0x80 becomes 0, 0x00 becomes -32768 and 0xFF becomes 32512.
                values.push_back(static_cast<std::int16_t>((u - 128) * 256));
            }
        } else {
            values = AsS16(ours);
        }
        EXPECT_EQ(values, ref.samples);
    }
}

TEST(SampleLayoutTest, SustainLoopFromMarkersOnlyWhenMarkComesFirst) {
    AiffSpec s = Pcm16(1000);
    s.markers = {{1, 100, "start"}, {2, 900, "end of loop"}};
    // Play mode 1 is the forward loop, from marker 1 to marker 2.
    s.loop = fixtures::AiffLoop{1, 1, 2};
    StoredSampleLayout l;
    ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l));
    EXPECT_EQ(l.loopStart, 100u);
    EXPECT_EQ(l.loopEnd, 900u);

    // With the instrument chunk first, its marker numbers have nothing to refer to yet. The file
    // is still accepted, but the loop falls back to the whole sound.
    s.instBeforeMark = true;
    ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l));
    EXPECT_EQ(l.loopStart, 0u);
    EXPECT_EQ(l.loopEnd, 1000u);

    // Not a forward loop; and a loop end past the data is cut to it.
    s.instBeforeMark = false;
    s.loop->playMode = 0;
    ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l));
    EXPECT_EQ(l.loopStart, 0u);
    s.loop->playMode = 1;
    // Moves the end marker beyond the 1000 frames of data.
    s.markers[1].position = 5000;
    ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l));
    EXPECT_EQ(l.loopEnd, 1000u);
}

TEST(SampleLayoutTest, OnlyTheFirstSixteenMarkersAreKept) {
    AiffSpec s = Pcm16(1000);
    for (std::uint16_t i = 1; i <= 17; ++i) {
        // Marker names are counted strings padded to an even length. The three-letter name needs
        // no pad byte and the two-letter one does, so a reader that stepped wrongly over either
        // would lose the markers behind it.
        s.markers.push_back({i, static_cast<std::uint32_t>(i * 10), i % 2 ? "odd" : "ev"});
    }
    // The start uses the last marker kept, at 16 x 10 = 160, and the end uses the first one
    // dropped.
    s.loop = fixtures::AiffLoop{1, 16, 17};
    StoredSampleLayout l;
    ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l));
    EXPECT_EQ(l.loopStart, 160u);
    EXPECT_EQ(l.loopEnd, 1000u); // marker 17 was passed over
}

TEST(SampleLayoutTest, ImaLoopPointsCountPackets) {
    AiffSpec s;
    s.aifc = true;
    s.compression = "ima4";
    s.data = fixtures::EncodeIma4(Tone(64 * 20, 1), 1);
    // Marker positions are in frames and are divided by 64, rounding down: 128 gives packet 2, and
    // 970 gives packet 15.
    s.markers = {{1, 128, ""}, {2, 64 * 15 + 10, ""}};
    s.loop = fixtures::AiffLoop{1, 1, 2};
    StoredSampleLayout l;
    ASSERT_TRUE(ReadAiff(fixtures::BuildAiff(s), l));
    EXPECT_EQ(l.loopStart, 2u);
    EXPECT_EQ(l.loopEnd, 15u);
}

TEST(SampleLayoutTest, OtherChunksOddSizesAndSsndOffsetArePassedOver) {
    AiffSpec s = Pcm16(100);
    // The three-byte chunk is followed by a pad byte that its size does not count, and the empty
    // chunk has a header alone. A reader that misses either case loses its place before the
    // samples.
    s.extraChunks = {{"NAME", {'a', 'b', 'c'}}, {"ANNO", {}}};
    // The sound data now begins 6 bytes later inside its chunk, so the data offset must include
    // this value.
    s.ssndOffset = 6;
    const auto file = fixtures::BuildAiff(s);
    StoredSampleLayout l;
    ASSERT_TRUE(ReadAiff(file, l));
    // The two files differ in data offset, so each is decoded with its own layout and only the
    // samples are compared. The lambda may build its file anew because the layout outlives those
    // bytes and refers to them by offset alone.
    EXPECT_EQ(Decode(file, l), Decode(fixtures::BuildAiff(Pcm16(100)), [] {
                  StoredSampleLayout plain;
                  const auto f = fixtures::BuildAiff(Pcm16(100));
                  SampleSource src = SampleSource::Memory(f.data(), f.size());
                  ReadAiffLayout(src, plain);
                  return plain;
              }()));
}

// Patches a big-endian u32 at an offset.
std::vector<std::uint8_t> With32(std::vector<std::uint8_t> f, std::size_t at, std::uint32_t v) {
    // f is a copy, so the file passed in stays whole for the next case. The four bytes must lie
    // inside it, as the index is not checked.
    f[at] = static_cast<std::uint8_t>(v >> 24);
    f[at + 1] = static_cast<std::uint8_t>(v >> 16);
    f[at + 2] = static_cast<std::uint8_t>(v >> 8);
    f[at + 3] = static_cast<std::uint8_t>(v);
    return f;
}

// Searches byte by byte and not chunk by chunk, so it returns the first place where the four
// letters stand. The result 0 also means not found, which is clear enough here because the chunks
// looked for come after the file's own header.
std::size_t Find(const std::vector<std::uint8_t>& f, const char* id) {
    for (std::size_t i = 0; i + 4 <= f.size(); ++i) {
        if (std::equal(id, id + 4, f.begin() + static_cast<std::ptrdiff_t>(i))) {
            return i;
        }
    }
    return 0;
}

TEST(SampleLayoutTest, MalformedAndUnsupportedFilesAreRefused) {
    const auto good = fixtures::BuildAiff(Pcm16(100));
    // Both offsets point at a chunk's id. The size follows at + 4 and the body at + 8, which puts
    // the COMM frame count, after two bytes of channels, at + 10.
    const std::size_t comm = Find(good, "COMM");
    const std::size_t ssnd = Find(good, "SSND");
    AiffSpec bits24 = Pcm16(100);
    bits24.bits = 24;
    AiffSpec three = Pcm16(100);
    three.channels = 3;
    AiffSpec sowt = Pcm16(100);
    sowt.aifc = true;
    sowt.compression = "sowt";
    AiffSpec rate0 = Pcm16(100);
    rate0.rate = 0;
    AiffSpec rateHigh = Pcm16(100);
    rateHigh.rate = 70000;
    AiffSpec markOverrun = Pcm16(100);
    markOverrun.markers = {{1, 10, "x"}};
    auto markFile = fixtures::BuildAiff(markOverrun);
    const std::size_t mark = Find(markFile, "MARK");
    // The marker count is the first big-endian 16-bit field of the chunk's body.
    markFile[mark + 8] = 0;
    markFile[mark + 9] = 2; // two markers in a chunk that holds one
    auto wrongForm = good;
    // Byte 8 starts the form type, after the FORM id and its size.
    wrongForm[8] = 'W';

    // A form's size leaves out its first 8 bytes, so writing the full file size there claims 8
    // bytes too many. The frame count of 101 is one more than the data holds, and 11 bytes are one
    // short of the 12-byte form header.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"24-bit", fixtures::BuildAiff(bits24)},
        {"3 channels", fixtures::BuildAiff(three)},
        {"sowt", fixtures::BuildAiff(sowt)},
        {"rate 0", fixtures::BuildAiff(rate0)},
        {"rate 70000", fixtures::BuildAiff(rateHigh)},
        {"form type", wrongForm},
        {"form size past the end", With32(good, 4, static_cast<std::uint32_t>(good.size()))},
        {"chunk past the form", With32(good, comm + 4, 0x7FFFFFF0)},
        {"ssnd offset past its chunk", With32(good, ssnd + 8, 1000)},
        {"frames past the data", With32(good, comm + 10, 101)},
        {"no frames", With32(good, comm + 10, 0)},
        {"mark count", markFile},
        {"no SSND", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(ssnd))},
        {"no COMM",
         [&] {
             // Renaming the chunk turns it into one the reader passes over, which leaves the sound
             // data without a format.
             auto f = good;
             f[comm] = 'X';
             return f;
         }()},
        {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 11)},
        {"empty", {}},
    };
    for (const auto& [what, file] : cases) {
        StoredSampleLayout l;
        // A mark that must survive: a refused file may not leave a half-filled layout with the
        // caller.
        l.storedBlocks = 12345;
        EXPECT_FALSE(ReadAiff(file, l)) << what;
        EXPECT_EQ(l.storedBlocks, 12345u) << what; // untouched
    }
}

TEST(SampleLayoutTest, AFileRegionReadsLikeMemory) {
    fixtures::TempDir dir;
    AiffSpec s = Pcm16(300, 2);
    s.markers = {{1, 10, "a"}, {2, 200, "b"}};
    s.loop = fixtures::AiffLoop{1, 1, 2};
    const auto aiff = fixtures::BuildAiff(s);
    // The sample sits inside a larger file, as a resource does.
    std::vector<std::uint8_t> host;
    host.reserve(aiff.size() + 57);
    // The odd start offset and the two filling values reveal a read that ignores where the region
    // begins or ends.
    host.resize(37, 0xAB);
    host.insert(host.end(), aiff.begin(), aiff.end());
    host.resize(host.size() + 20, 0xCD);
    const std::string path = dir.File("region.bin");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for reading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(host.data()), static_cast<std::streamsize>(host.size()));
    FileInit();
    const FileId f = FileOpen(path.c_str(), kFileRead);
    ASSERT_NE(f, 0u);
    // The region starts at the file's current position, so this seek must come before the source
    // is made. Offsets in the layout then count from the region's start, which is why they equal
    // those read from memory.
    ASSERT_EQ(FileSeek(f, 37, kFileSeekStart), 37);
    SampleSource file = SampleSource::File(f, aiff.size());
    StoredSampleLayout fromFile, fromMemory;
    ASSERT_TRUE(ReadAiffLayout(file, fromFile));
    ASSERT_TRUE(ReadAiff(aiff, fromMemory));
    EXPECT_EQ(fromFile.format, fromMemory.format);
    EXPECT_EQ(fromFile.storedBlocks, fromMemory.storedBlocks);
    EXPECT_EQ(fromFile.dataOffset, fromMemory.dataOffset);
    EXPECT_EQ(fromFile.loopStart, 10u);
    EXPECT_EQ(fromFile.loopEnd, 200u);
    // Reads stop at the region's end and zero the rest.
    std::uint8_t tail[8];
    // Two bytes of the region remain. A read that ran on into the host file would find 0xCD in
    // tail[2].
    ASSERT_TRUE(file.Seek(aiff.size() - 2));
    EXPECT_EQ(file.Read(tail, 8), 2u);
    EXPECT_EQ(tail[2], 0);
    FileClose(f);
    FileInit();
}

} // namespace
