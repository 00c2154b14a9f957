/*
 * Tests the layer that plays numbered MIDI songs through the MCI device and learns of a song's end
 * from a window message. The fixture writes the table's two songs into a temporary directory,
 * makes it the current one and creates a window to receive the notices. In the tests time moves
 * only through Run, which also passes queued messages to the music layer, so a looped song
 * restarts only there. The list of shown message boxes tells a reported error from a silent
 * refusal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/sound/midi_music.h"
#include "platform/media.h"
#include "platform/media_testing.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tools/fixtures/midi_writer.h"
#include "tools/fixtures/temp_dir.h"

namespace {

// Notices that reached the window procedure, kept so that a test can count the song's ends and
// check their codes.
std::vector<platform::MSG> gNotices;
platform::LRESULT Proc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (message == platform::MM_MCINOTIFY) {
        gNotices.push_back(platform::MSG{hwnd, message, wParam, lParam, 0, {}});
    }
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

class MidiMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(1000);
        // Names a file that doesn't exist, so that the tests don't depend on a SoundFont installed
        // on the machine.
        platform::testing::SetSoundFontPath("/nonexistent/none.sf2");
        MidiMusicReset();
        gNotices.clear();
        // The songs of the table, a second and a half each, in the current directory.
        for (const char* name : {"Canyon.mid", "Cavern.mid"}) {
            // Three notes of 500000 microseconds give the 1.5 seconds on which the run lengths
            // below are based.
            std::vector<std::uint8_t> bytes = fixtures::WriteMidiFile(fixtures::MakeScaleSong(60, 3, 500000, 0));
            std::ofstream out(dir.File(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // The table holds bare file names, so the current directory decides whether a song is
        // found. The old one is kept for TearDown to restore.
        savedDir = platform::GetCurrentDirectory();
        ASSERT_TRUE(platform::SetCurrentDirectory(dir.Path()));
        platform::WNDCLASS cls;
        cls.lpfnWndProc = Proc;
        cls.lpszClassName = "MidiTest";
        ASSERT_TRUE(platform::RegisterClass(cls));
        window = platform::CreateWindowEx(0, "MidiTest", "", platform::WS_POPUP, 0, 0, 64, 64);
    }
    void TearDown() override {
        ShutdownMidiMusic();
        MidiMusicReset();
        platform::SetCurrentDirectory(savedDir);
        platform::testing::SetSoundFontPath("");
        platform::testing::ResetAll();
    }
    // Runs the devices for ms and hands every notice to the music layer as the main window would.
    void Run(std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms; t += 50) {
            platform::testing::StepClock(50);
            platform::MediaService();
            platform::MSG msg;
            // Empties the queue in each step, so a looped song restarts within 50 ms of its end.
            // The music layer sees a message before the window procedure records it.
            while (platform::PeekMessage(msg, 0, 0, 0, platform::PM_REMOVE)) {
                HandleMidiMessage(msg.message, msg.wParam, msg.lParam);
                platform::DispatchMessage(msg);
            }
        }
    }
    fixtures::TempDir dir;
    std::string savedDir;
    platform::HWND window = 0;
};

TEST(MusicFileName, TableLookup) {
    struct Case {
        std::uint16_t number;
        int result;
        const char* name;
    } cases[] = {{128, 0, "Canyon.mid"}, {129, 0, "Cavern.mid"}, {130, 1, ""}, {127, 1, ""}, {0, 1, ""}};
    for (const Case& c : cases) {
        // Starts empty for each case, so a refused number passes whether the lookup clears the
        // buffer or leaves it alone.
        char buffer[64] = "";
        EXPECT_EQ(GetMusicFileName(c.number, buffer), c.result) << c.number;
        EXPECT_STREQ(buffer, c.name);
    }
    // The name needs 11 bytes with its terminator. Only the array is passed, so its size of 4 must
    // come from its type.
    char tiny[4];
    EXPECT_EQ(GetMusicFileName(128, tiny), 1);
}

TEST_F(MidiMusicTest, FirstPlayWorksWithoutABox) {
    ASSERT_EQ(InitMidiMusic(), 0);
    ASSERT_EQ(SetMidiFocus(window), 0);
    EXPECT_EQ(PlayMusic(128), 0);
    EXPECT_EQ(GetCurrentMusic(), 128);
    EXPECT_EQ(IsMidiMusicPlaying(), 1);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    EXPECT_EQ(PauseMidiMusic(), 0);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
    EXPECT_EQ(ResumeMidiMusic(), 0);
    EXPECT_EQ(IsMidiMusicPlaying(), 1);
    // Another song replaces it.
    EXPECT_EQ(PlayMusic(129), 0);
    // 32 steps of 50 ms, just past the 1500 ms of a song.
    Run(1600);
    EXPECT_EQ(IsMidiMusicPlaying(), 0); // played once
    EXPECT_EQ(StopMidiMusic(), 0);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

TEST_F(MidiMusicTest, UnknownOrMissingSongs) {
    ASSERT_EQ(InitMidiMusic(), 0);
    // A number outside the table is refused with 1 and no box. A listed song whose file is gone
    // returns the MCI error itself and shows one box. Neither leaves a current song behind.
    EXPECT_EQ(PlayMusic(130), 1);
    EXPECT_EQ(GetCurrentMusic(), 0);
    EXPECT_EQ(PlayMusic(0), 1);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    std::remove(dir.File("Canyon.mid").c_str());
    EXPECT_EQ(PlayMusic(128), int(platform::MCIERR_FILE_NOT_FOUND));
    EXPECT_EQ(GetCurrentMusic(), 0);
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    const platform::testing::ShownBox& box = platform::testing::ShownBoxes()[0];
    EXPECT_EQ(box.title, "Music Error");
    EXPECT_NE(box.text.find("Cannot find the specified file"), std::string::npos);
    // The mask drops the button bits, so only the icon is compared.
    EXPECT_EQ(box.style & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
}

TEST_F(MidiMusicTest, LoopedSongReplaysAtEachSuccessfulEnd) {
    ASSERT_EQ(InitMidiMusic(), 0);
    ASSERT_EQ(SetMidiFocus(window), 0);
    ASSERT_EQ(PlayMusicLooped(128), 0);
    // The song ends near 1.5 and 3 seconds, which gives two notices and leaves the third pass
    // playing at 4 seconds.
    Run(4000); // past the end more than twice
    EXPECT_GE(gNotices.size(), 2u);
    for (const platform::MSG& m : gNotices) {
        EXPECT_EQ(m.wParam, platform::MCI_NOTIFY_SUCCESSFUL);
    }
    EXPECT_EQ(IsMidiMusicPlaying(), 1);
    // Releasing the focus stops and closes.
    ReleaseMidiFocus(window);
    EXPECT_EQ(GetMidiFocus(), 0u);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
}

TEST_F(MidiMusicTest, NoticesOfOtherDevicesOrKindsAreNotHandled) {
    ASSERT_EQ(InitMidiMusic(), 0);
    ASSERT_EQ(SetMidiFocus(window), 0);
    ASSERT_EQ(PlayMusic(128), 0);
    // The cases share one playing song and run in order. A foreign device or another message isn't
    // handled, a superseded notice is handled but leaves the song playing, and an aborted one
    // stops it. The aborted notice must stay last, since the rows before it expect the song to
    // play on.
    struct Case {
        std::uint32_t message;
        platform::WPARAM code;
        platform::LPARAM device;
        int handled;
        int playingAfter;
    } cases[] = {
        {platform::MM_MCINOTIFY, platform::MCI_NOTIFY_SUCCESSFUL, 99, 0, 1},
        {platform::WM_USER, platform::MCI_NOTIFY_ABORTED, 1, 0, 1},
        {platform::MM_MCINOTIFY, platform::MCI_NOTIFY_SUPERSEDED, 1, 1, 1},
        {platform::MM_MCINOTIFY, platform::MCI_NOTIFY_ABORTED, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HandleMidiMessage(c.message, c.code, c.device), c.handled) << c.code;
        EXPECT_EQ(IsMidiMusicPlaying(), c.playingAfter) << c.code;
    }
}

TEST_F(MidiMusicTest, WithoutADeviceEveryCallRefusesSilently) {
    platform::testing::SetMidiDeviceCount(0);
    // Commands answer 1 for failure here, while the message handler and the playing query answer
    // 0, for not handled and not playing.
    EXPECT_EQ(InitMidiMusic(), 1);
    EXPECT_EQ(SetMidiFocus(window), 1);
    EXPECT_EQ(PlayMusic(128), 1);
    EXPECT_EQ(PlayMusicLooped(129), 1);
    EXPECT_EQ(StopMidiMusic(), 1);
    EXPECT_EQ(PauseMidiMusic(), 1);
    EXPECT_EQ(ResumeMidiMusic(), 1);
    EXPECT_EQ(HandleMidiMessage(platform::MM_MCINOTIFY, 1, 1), 0);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

} // namespace
