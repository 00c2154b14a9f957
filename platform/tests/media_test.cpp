/*
 * Drives MIDI playback, CD audio, auxiliary volume, track decoding and movies, and checks the
 * sound, messages and pictures that come out. Playback runs on a stepped clock: Run advances it
 * and calls MediaService, which hands sound to Tap and movie pictures to Sink. Notices are posted
 * to a window and reach gSeen only when Notices pumps the queue. These callbacks record into
 * globals; SetUp clears the sound and message records, while the movie tests reset gFrames
 * themselves. Tests outside the fixture parse or decode bytes directly and need no clock or
 * window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/media.h"
#include "platform/media_internal.h"
#include "platform/media_testing.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tools/fixtures/midi_writer.h"
#include "tools/fixtures/temp_dir.h"
#include "tools/media/movie_writer.h"
#include "tools/media/track_writer.h"

namespace platform {
namespace {

// A window procedure has no pointer to the running test, so the messages go into a global. It
// holds only what has been dispatched, not what still waits in the queue.
std::vector<MSG> gSeen;
LRESULT Recording(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// frames counts stereo frames, not samples. peak is wider than a sample because the magnitude of
// -32768 is 32768, which a 16-bit value can't hold.
struct Tapped {
    std::size_t frames = 0;
    std::int32_t peak = 0;
};
// Indexed by the number of the MediaSource, so the array has to grow if a source is added.
Tapped gTapped[3];
void Tap(testing::MediaSource source, const std::int16_t* frames, std::size_t count) {
    Tapped& t = gTapped[int(source)];
    t.frames += count;
    // The samples are interleaved stereo, two for each counted frame.
    for (std::size_t i = 0; i < count * 2; ++i) {
        t.peak = std::max<std::int32_t>(t.peak, std::abs(frames[i]));
    }
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetAll();
        testing::SetSteppedClock(1000);
        // A path that does not exist leaves the synth without a sound font, so results don't
        // depend on what the machine has installed. The one test that needs real MIDI sound sets
        // another path.
        testing::SetSoundFontPath("/nonexistent/none.sf2");
        testing::SetPcmTap(Tap);
        for (Tapped& t : gTapped) {
            t = Tapped{};
        }
        gSeen.clear();
        WNDCLASS cls;
        cls.lpfnWndProc = Recording;
        cls.lpszClassName = "MediaTest";
        ASSERT_TRUE(RegisterClass(cls));
        hwnd = CreateWindowEx(0, "MediaTest", "", WS_POPUP, 0, 0, 640, 480);
        // The CD root starts as an empty directory. Tests write their tracks into it before
        // opening the device, or point the variable at a disc of their own.
        setenv("GP2_CD_ROOT", cd.Path().c_str(), 1);
    }
    void TearDown() override {
        // The environment variable and the tap outlive the fixture object, so they are taken back
        // here, before its directories are destroyed.
        unsetenv("GP2_CD_ROOT");
        testing::SetPcmTap(nullptr);
        testing::SetSoundFontPath("");
        testing::ResetAll();
    }
    // Steps the clock in passes of stepMs, servicing the media after each.
    void Run(std::uint32_t ms, std::uint32_t stepMs = 50) {
        // The last step is never shortened: a length that is no multiple of stepMs runs over, so
        // 110 ms in steps of 50 advances the clock by 150.
        for (std::uint32_t t = 0; t < ms; t += stepMs) {
            testing::StepClock(stepMs);
            MediaService();
        }
    }
    std::vector<MSG> Notices(std::uint32_t message) {
        // Notices wait in the window's queue until this pump. gSeen is not emptied afterwards, so
        // a later call returns the earlier matches again and counts run from the last clear.
        testing::Pump();
        std::vector<MSG> out;
        for (const MSG& m : gSeen) {
            if (m.message == message) {
                out.push_back(m);
            }
        }
        return out;
    }
    std::string Send(const std::string& command, std::uint32_t* error = nullptr) {
        // The buffer starts as "x", so a test that expects an empty reply also proves that the
        // command wrote one.
        char reply[128] = "x";
        std::uint32_t e = mciSendString(command, reply, sizeof reply, hwnd);
        // The code is stored on success too, as 0, so a variable reused across commands never
        // keeps an old error.
        if (error != nullptr) {
            *error = e;
        }
        return e == 0 ? std::string(reply) : "error " + std::to_string(e);
    }
    fixtures::TempDir dir;
    fixtures::TempDir cd;
    HWND hwnd = 0;
};

// ---- MIDI files ----

TEST(MidiFileInfo, SongLengthComesFromTheTempoMap) {
    // tempo is in microseconds per quarter note and each note lasts one quarter: 8 notes of 500000
    // make 4,000,000 microseconds, or 4000 ms.
    struct Case {
        std::uint32_t tempo;
        int notes;
        std::uint32_t ms;
    } cases[] = {{500000, 8, 4000}, {250000, 8, 2000}, {1000000, 3, 3000}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = fixtures::WriteMidiFile(fixtures::MakeScaleSong(60, c.notes, c.tempo, 0));
        detail::MidiFileInfo info;
        ASSERT_TRUE(detail::ReadMidiFileInfo(bytes.data(), bytes.size(), info));
        EXPECT_EQ(info.durationMs, c.ms) << c.tempo;
        EXPECT_EQ(info.trackCount, 1);
    }
}

TEST(MidiFileInfo, DamagedFilesAreRefused) {
    std::vector<std::uint8_t> good = fixtures::WriteMidiFile(fixtures::MakeScaleSong(60, 4, 500000, 0));
    // Each case overwrites one byte and may then cut the file. The header takes the first 14
    // bytes, with its length ending at offset 7 and the track count at 11; the track's tag starts
    // at 14 and its length at 18. Writing 0xFF at 19 therefore claims more than 16 million bytes.
    // The cut cases write the 'M' that is already there, so only the cut does damage.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        std::size_t cut; // keep this many bytes; 0 keeps all
    } cases[] = {
        {"header tag", 0, 'X', 0},         {"header length short", 7, 5, 0},        {"no tracks", 11, 0, 0},
        {"track tag", 14, 'X', 0},         {"track longer than file", 19, 0xFF, 0}, {"cut in a track", 0, 'M', 30},
        {"cut in the header", 0, 'M', 10},
    };
    for (const Case& c : cases) {
        // Starting again from the good file keeps the damage of one case out of the next.
        std::vector<std::uint8_t> bytes = good;
        bytes[c.offset] = c.value;
        if (c.cut != 0) {
            bytes.resize(c.cut);
        }
        detail::MidiFileInfo info;
        EXPECT_FALSE(detail::ReadMidiFileInfo(bytes.data(), bytes.size(), info)) << c.what;
    }
}

// ---- Sequencer ----

TEST_F(MediaTest, SequencerNotifiesSuccessAtTheSongsEndOnly) {
    WriteBytes(dir.File("Song.mid"), fixtures::WriteMidiFile(fixtures::MakeScaleSong(60, 4, 500000, 0)));
    MciParms open;
    open.deviceType = "sequencer";
    open.elementName = dir.File("Song.mid");
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, &open), 0u);
    // The same block serves the play, the pause and the resume, so the resume still carries the
    // callback window.
    MciParms play;
    play.callback = hwnd;
    play.from = 0;
    ASSERT_EQ(mciSendCommand(open.deviceId, MCI_PLAY, MCI_FROM | MCI_NOTIFY, &play), 0u);
    Run(1500); // of 2000
    EXPECT_TRUE(Notices(MM_MCINOTIFY).empty());
    // A pause holds the song's end back.
    ASSERT_EQ(mciSendCommand(open.deviceId, MCI_PAUSE, MCI_WAIT, &play), 0u);
    // The clock moves on by 5000 ms, yet the song must neither end nor render. The frame count
    // checked later allows only about two seconds of sound, 88200 frames.
    Run(5000);
    EXPECT_TRUE(Notices(MM_MCINOTIFY).empty());
    // Without MCI_FROM the song goes on from where it paused. About 500 ms are left, well within
    // the 2200 ms run below.
    ASSERT_EQ(mciSendCommand(open.deviceId, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    Run(2200);
    // The resume's notice took over from the first play's (superseded), and came at the end.
    std::vector<MSG> notices = Notices(MM_MCINOTIFY);
    // No notice had arrived before the resume, so both come from it or later: first the replaced
    // request's, then the one for the song's end.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUPERSEDED);
    EXPECT_EQ(notices[1].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(std::uint32_t(notices[1].lParam), open.deviceId);
    // The synth ran all along (silent without a sound font).
    EXPECT_NEAR(double(gTapped[int(testing::MediaSource::kMidi)].frames), 44100.0 * 2, 44100.0 * 0.06);
    EXPECT_EQ(mciSendCommand(open.deviceId, MCI_CLOSE, MCI_WAIT, nullptr), 0u);
    // Closing ends the id's life, and a command sent to it afterwards is refused.
    EXPECT_EQ(mciSendCommand(open.deviceId, MCI_STOP, MCI_WAIT, nullptr), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(MediaTest, SequencerOpenFailures) {
    // Six bytes hold the right tag but break off inside the header length, so the file is found
    // and then rejected for its content.
    WriteBytes(dir.File("Bad.mid"), {'M', 'T', 'h', 'd', 0, 0});
    struct Case {
        std::string file;
        std::uint32_t error;
    } cases[] = {{dir.File("Missing.mid"), MCIERR_FILE_NOT_FOUND}, {dir.File("Bad.mid"), MCIERR_INVALID_FILE}};
    for (const Case& c : cases) {
        MciParms open;
        open.deviceType = "sequencer";
        open.elementName = c.file;
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open), c.error) << c.file;
        std::string text;
        EXPECT_TRUE(mciGetErrorString(c.error, text));
    }
    std::string text;
    EXPECT_FALSE(mciGetErrorString(12345, text));
}

TEST_F(MediaTest, MidiFixtureRendersSoundWithTheSoundFont) {
    const char* font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!std::ifstream(font)) {
        GTEST_SKIP() << "no General MIDI sound font installed";
    }
    testing::SetSoundFontPath(font);
    // SetUp has already chosen a missing font, so the new path is set first, then the sequencer is
    // reset, and only then is the song opened.
    detail::SequencerReset();
    WriteBytes(dir.File("Song.mid"), fixtures::WriteMidiFile(fixtures::MakeScaleSong(60, 2, 500000, 0)));
    MciParms open;
    open.deviceType = "sequencer";
    open.elementName = dir.File("Song.mid");
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open), 0u);
    MciParms play;
    ASSERT_EQ(mciSendCommand(open.deviceId, MCI_PLAY, MCI_FROM, &play), 0u);
    // At 500 ms a note, this covers the first of the two notes, so the peak is measured while one
    // is sounding.
    Run(500);
    EXPECT_GT(gTapped[int(testing::MediaSource::kMidi)].peak, 1000);
}

// ---- CD audio ----

TEST(CdTrackNames, AcceptedNamesAndForms) {
    // A result of 0 means the name is not a track. Case does not matter, but the number needs
    // exactly two digits, may not be 00, and has to be followed by a known extension that ends the
    // name.
    struct Case {
        const char* name;
        std::uint32_t track;
    } cases[] = {
        {"Track01.wav", 1}, {"TRACK02.FLAC", 2}, {"track09.ogg", 9},     {"Track99.aiff", 99}, {"Track00.wav", 0},
        {"Track1.wav", 0},  {"Track01.mp3", 0},  {"Track01.wav.bak", 0}, {"Trak01.wav", 0},    {"Track0x.wav", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CdTrackNumberOfFile(c.name), c.track) << c.name;
    }
}

TEST_F(MediaTest, TrackCountEndsAtAGapOrAnUnreadableTrackAndTellsDataDiscs) {
    fixtures::TrackTune tune;
    tune.lengthMs = 300;
    // A missing track 1 is counted as the data track, so tracks 2 to 4 give "4" and an empty
    // directory still gives "1". Counting stops at the first track that is absent or can't be
    // read: with 2 and 4 present, a missing or broken 3 leaves "2".
    struct Case {
        const char* what;
        std::vector<const char*> files;
        const char* garbage;
        const char* count;
    } cases[] = {
        {"data disc", {"Track02.wav", "track03.FLAC", "Track04.wav"}, nullptr, "4"},
        {"audio disc", {"Track01.wav", "Track02.wav"}, nullptr, "2"},
        {"gap", {"Track02.wav", "Track04.wav"}, nullptr, "2"},
        {"unreadable", {"Track02.wav", "Track04.wav"}, "Track03.wav", "2"},
        {"nothing", {}, nullptr, "1"},
    };
    for (const Case& c : cases) {
        fixtures::TempDir disc;
        setenv("GP2_CD_ROOT", disc.Path().c_str(), 1);
        for (const char* f : c.files) {
            std::string name = f;
            bool flac = name.find("FLAC") != std::string::npos;
            ASSERT_TRUE(fixtures::WriteTrackFile(
                disc.File(f), flac ? fixtures::TrackFormat::kFlac : fixtures::TrackFormat::kWav, tune));
        }
        if (c.garbage != nullptr) {
            // The tag looks like a WAV file but nothing usable follows, so the track exists by
            // name and fails only when it is read.
            WriteBytes(disc.File(c.garbage), {'R', 'I', 'F', 'F', 1, 2, 3});
        }
        EXPECT_EQ(Send("sysinfo cdaudio quantity"), "1");
        ASSERT_EQ(Send("open cdaudio shareable alias 667"), "") << c.what;
        EXPECT_EQ(Send("status 667 media present"), "true");
        EXPECT_EQ(Send("set 667 time format tmsf"), "");
        EXPECT_EQ(Send("status 667 number of tracks"), c.count) << c.what;
        // The length reads as minutes, seconds and frames. At 300 ms the first two are zero, and
        // cutting the text to five characters leaves the frames out of the comparison; the error
        // reply happens to start with a five-letter word as well.
        EXPECT_EQ(Send("status 667 length track 2").substr(0, 5), c.files.empty() ? "error" : "00:00") << c.what;
        // The next case opens the same alias, which would be refused as a duplicate if this one
        // stayed open.
        EXPECT_EQ(Send("close 667"), "");
    }
}

TEST_F(MediaTest, CdPlaysATrackToItsLengthAndStops) {
    fixtures::TrackTune tune;
    tune.lengthMs = 1000;
    // The two tracks differ in rate, channels and format, so playing them also exercises the
    // conversion to 44100 Hz stereo.
    tune.rate = 22050;
    tune.channels = 1;
    ASSERT_TRUE(fixtures::WriteTrackFile(cd.File("Track02.wav"), fixtures::TrackFormat::kWav, tune));
    tune.rate = 48000;
    tune.channels = 2;
    ASSERT_TRUE(fixtures::WriteTrackFile(cd.File("Track03.flac"), fixtures::TrackFormat::kFlac, tune));
    ASSERT_EQ(Send("open cdaudio shareable alias 667"), "");
    ASSERT_EQ(Send("set 667 time format tmsf"), "");
    EXPECT_EQ(Send("status 667 length track 3"), "00:01:00");
    // Positions are track, minute, second and frame. "to 3" stops at the start of track 3, so
    // exactly track 2 is played.
    ASSERT_EQ(Send("play 667 from 02:00:00:00 to 3 notify"), "");
    Run(500);
    EXPECT_EQ(Send("status 667 mode"), "playing");
    // A second has 75 CD frames; half of one is 37.5, cut to 37.
    EXPECT_EQ(Send("status 667 position"), "02:00:00:37");
    // Together with the first run this makes 1100 ms, just past the track's 1000.
    Run(600);
    EXPECT_EQ(Send("status 667 mode"), "stopped");
    // A second of mono 22050 Hz sound came out as a second of 44100 Hz stereo.
    std::size_t frames = gTapped[int(testing::MediaSource::kCd)].frames;
    EXPECT_NEAR(double(frames), 44100.0, 200.0);
    std::vector<MSG> notices = Notices(MM_MCINOTIFY);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    // To the end of the disc the play runs into the next track.
    ASSERT_EQ(Send("play 667 from 02:00:00:00"), "");
    // 1500 ms is longer than track 2, so the position has to be inside track 3, and its first two
    // characters name the track.
    Run(1500);
    EXPECT_EQ(Send("status 667 position").substr(0, 2), "03");
    EXPECT_EQ(Send("stop 667"), "");
    EXPECT_EQ(Send("status 667 mode"), "stopped");
}

TEST_F(MediaTest, CdCommandErrors) {
    fixtures::TrackTune tune;
    tune.lengthMs = 200;
    ASSERT_TRUE(fixtures::WriteTrackFile(cd.File("Track02.wav"), fixtures::TrackFormat::kWav, tune));
    std::uint32_t e = 0;
    // The alias does not exist until the open below, so even a status query is an error.
    Send("status 667 mode", &e);
    EXPECT_EQ(e, MCIERR_INVALID_DEVICE_NAME);
    ASSERT_EQ(Send("open cdaudio shareable alias 667"), "");
    Send("open cdaudio shareable alias 667", &e);
    EXPECT_EQ(e, MCIERR_DUPLICATE_ALIAS);
    Send("open cdaudio shareable alias 668", &e);
    EXPECT_EQ(e, MCIERR_HARDWARE); // one drive
    Send("set 667 time format tmsf");
    // The disc ends at track 2, so track 5 is out of range, whereas track 1 exists but holds no
    // sound.
    Send("play 667 from 05:00:00:00", &e);
    EXPECT_EQ(e, MCIERR_OUTOFRANGE);
    Send("play 667 from 01:00:00:00", &e);
    EXPECT_EQ(e, MCIERR_HARDWARE); // the data track
    EXPECT_EQ(Send("capability 667 can eject"), "false");
    Send("set 667 door open", &e);
    EXPECT_EQ(e, MCIERR_UNSUPPORTED_FUNCTION);
}

TEST_F(MediaTest, AuxiliaryVolumeIsAGainOnTheCd) {
    fixtures::TrackTune tune;
    tune.lengthMs = 500;
    ASSERT_TRUE(fixtures::WriteTrackFile(cd.File("Track01.wav"), fixtures::TrackFormat::kWav, tune));
    ASSERT_EQ(auxGetNumDevs(), 1u);
    AUXCAPS caps;
    ASSERT_EQ(auxGetDevCaps(0, caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.technology, AUXCAPS_CDAUDIO);
    EXPECT_EQ(auxGetDevCaps(1, caps), MMSYSERR_BADDEVICEID);
    ASSERT_EQ(auxSetVolume(0, 0), MMSYSERR_NOERROR);
    // Starting from 1 shows that the 0 read back was really written.
    std::uint32_t v = 1;
    ASSERT_EQ(auxGetVolume(0, v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(Send("open cdaudio alias 667"), "");
    Send("set 667 time format tmsf");
    ASSERT_EQ(Send("play 667 from 01:00:00:00"), "");
    Run(300);
    // At zero volume the track still plays and delivers frames, only with every sample at 0. The
    // volume is thus applied before the tap and does not stop playback.
    EXPECT_GT(gTapped[int(testing::MediaSource::kCd)].frames, 0u);
    EXPECT_EQ(gTapped[int(testing::MediaSource::kCd)].peak, 0);
}

TEST(TrackReader, DecodesToItsLengthFromMemory) {
    fixtures::TrackTune tune;
    tune.lengthMs = 700;
    // The rate differs from the output rate, so the frame count checks the resampling: 0.7 s at
    // 44100 Hz is 30870 frames, whatever the file's own rate.
    tune.rate = 32000;
    for (fixtures::TrackFormat f : {fixtures::TrackFormat::kWav, fixtures::TrackFormat::kFlac}) {
        std::vector<std::uint8_t> bytes = fixtures::TrackFileBytes(f, tune);
        std::unique_ptr<detail::TrackReader, detail::TrackReaderDeleter> r(
            detail::TrackOpenMemory(bytes.data(), bytes.size()));
        ASSERT_TRUE(r);
        EXPECT_EQ(detail::TrackLengthMs(r.get()), 700u);
        std::vector<std::int16_t> out;
        std::size_t total = 0;
        // The reader returns the number of frames it delivered, and 0 marks the end.
        while (std::size_t n = detail::TrackRead(r.get(), out, 4096)) {
            total += n;
        }
        EXPECT_NEAR(double(total), 44100 * 0.7, 64.0);
        bytes.resize(bytes.size() / 3);
        std::unique_ptr<detail::TrackReader, detail::TrackReaderDeleter> cut(
            detail::TrackOpenMemory(bytes.data(), bytes.size()));
        // Either outcome is accepted for a cut file: it may be refused at opening, or it may open
        // and then yield fewer frames than the whole one.
        if (cut) {
            // A cut file reads what is there and stops.
            std::vector<std::int16_t> part;
            while (detail::TrackRead(cut.get(), part, 4096) != 0) {
            }
            EXPECT_LT(part.size() / 2, total);
        }
    }
}

// ---- Movies ----

struct FrameSums {
    std::uint32_t count = 0;
    std::uint64_t firstSum = 0;
    RECT rect{};
    std::uint16_t centre = 0;
};
FrameSums gFrames;
void Sink(const std::uint16_t* pixels, std::int32_t pitch, const RECT& rect) {
    std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (gFrames.count++ == 0) {
        for (std::int32_t i = 0; i < w * h; ++i) {
            // Multiplying before adding makes the sum depend on the order of the pixels, not just
            // their values. Overflow simply wraps, as the type is unsigned.
            gFrames.firstSum = gFrames.firstSum * 31 + pixels[i];
        }
        // This is the fifth pixel of the middle row, near the left edge, not the middle of the
        // picture. pitch is counted in pixels, since it indexes 16-bit values.
        gFrames.centre = pixels[std::size_t(h / 2) * std::size_t(pitch) + std::size_t(4)];
    }
    gFrames.rect = rect;
}

TEST_F(MediaTest, MoviePlaysEveryFrameOnTheClockAndCompletes) {
    fixtures::MovieSpec spec;
    spec.frames = 25;
    std::vector<std::uint8_t> bytes = fixtures::MovieFileBytes(spec);
    ASSERT_FALSE(bytes.empty());
    std::uint64_t sums[2] = {};
    // The movie is played twice from the same bytes, and the first picture has to come out
    // identical both times.
    for (std::uint64_t& sum : sums) {
        gFrames = FrameSums{};
        SetMovieFrameSink(Sink);
        ASSERT_TRUE(MovieOpenMemory(bytes.data(), bytes.size()));
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(MovieGetVideoSize(w, h));
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        EXPECT_NEAR(MovieDuration(), 1.0, 0.05);
        ASSERT_TRUE(MovieSetWindowPosition(160, 120, 320, 240));
        ASSERT_TRUE(MovieSetNotifyWindow(hwnd));
        ASSERT_TRUE(MovieRun());
        // 25 pictures in about one second make 40 ms each, so roughly 12 are due at 500 ms; the
        // bounds leave room for one or two either way.
        Run(500, 20);
        EXPECT_GT(gFrames.count, 10u);
        EXPECT_LT(gFrames.count, 15u);
        EXPECT_TRUE(Notices(WM_MOVIE_NOTIFY).empty());
        Run(700, 20);
        EXPECT_EQ(gFrames.count, 25u);
        EXPECT_EQ(MovieFramesShown(), 25u);
        EXPECT_EQ(gFrames.rect.left, 160);
        // The window position is given as left, top, width and height, but the sink gets edges:
        // 120 + 240 = 360.
        EXPECT_EQ(gFrames.rect.bottom, 360);
        // The first picture's square sits at the left edge: white in rgb565.
        EXPECT_GT(gFrames.centre >> 11, 26);
        EXPECT_EQ(Notices(WM_MOVIE_NOTIFY).size(), 1u);
        std::int32_t code = 0;
        ASSERT_TRUE(MovieGetEvent(code));
        EXPECT_EQ(code, EC_COMPLETE);
        // Reading an event removes it, so the single completion event is gone by now.
        EXPECT_FALSE(MovieGetEvent(code));
        EXPECT_GT(gTapped[int(testing::MediaSource::kMovie)].peak, 1000);
        sum = gFrames.firstSum;
        MovieClose();
        // The first pass's notice would otherwise be found in the second pass while its movie is
        // still running.
        gSeen.clear();
    }
    EXPECT_EQ(sums[0], sums[1]);
}

TEST_F(MediaTest, MovieWithoutSoundRunsOnTheProgramClock) {
    fixtures::MovieSpec spec;
    spec.frames = 10;
    spec.sound = false;
    std::vector<std::uint8_t> bytes = fixtures::MovieFileBytes(spec);
    gFrames = FrameSums{};
    SetMovieFrameSink(Sink);
    ASSERT_TRUE(MovieOpenMemory(bytes.data(), bytes.size()));
    ASSERT_TRUE(MovieSetWindowPosition(0, 0, 160, 120)); // scaled into the rect
    ASSERT_TRUE(MovieRun());
    // One big step: the movie is over at once.
    testing::StepClock(5000);
    // A single service call has to catch up on all ten pictures and also report the end.
    MediaService();
    EXPECT_EQ(MovieFramesShown(), 10u);
    std::int32_t code = 0;
    EXPECT_TRUE(MovieGetEvent(code));
    EXPECT_EQ(gFrames.rect.right, 160);
}

TEST_F(MediaTest, DamagedOrMissingMoviesOpenNothing) {
    fixtures::MovieSpec spec;
    spec.frames = 10;
    std::vector<std::uint8_t> bytes = fixtures::MovieFileBytes(spec);
    // A quarter of a real movie tests a file that starts correctly, while the noise below has no
    // valid start at all.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 4));
    std::vector<std::uint8_t> noise(4000, 0x5A);
    for (const std::vector<std::uint8_t>* b : {&cut, &noise}) {
        EXPECT_FALSE(MovieOpenMemory(b->data(), b->size()));
        EXPECT_FALSE(MovieIsOpen());
    }
    EXPECT_FALSE(MovieOpen(dir.File("Missing.mov")));
    EXPECT_FALSE(MovieOpen(std::string(300, 'a')));
    EXPECT_FALSE(MovieIsOpen());
    // With nothing open, the movie calls fail quietly: running returns false and the duration is
    // 0.
    EXPECT_FALSE(MovieRun());
    EXPECT_EQ(MovieDuration(), 0.0);
}

} // namespace
} // namespace platform
