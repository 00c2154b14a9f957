#pragma once

// Stand-ins for the multimedia command layer the music and movie code talks to: a "sequencer" device that
// plays standard MIDI files, a "cdaudio" device over the track files of the data-CD folder, the auxiliary
// volume of each CD drive, and a movie player over FFmpeg. Sound goes to the program's output in polled
// blocks from MediaService, which the background pass calls; completion notices are window messages.
// Windows' own numbers are kept for the commands, flags, notices and error codes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace platform {

// ---- Notices ----

inline constexpr std::uint32_t MM_MCINOTIFY = 0x3B9; // wParam: the notice code, lParam: the device id
inline constexpr std::uint32_t MCI_NOTIFY_SUCCESSFUL = 0x0001;
inline constexpr std::uint32_t MCI_NOTIFY_SUPERSEDED = 0x0002;
inline constexpr std::uint32_t MCI_NOTIFY_ABORTED = 0x0004;
inline constexpr std::uint32_t MCI_NOTIFY_FAILURE = 0x0008;

// ---- Command messages and their flags ----

inline constexpr std::uint32_t MCI_OPEN = 0x0803;
inline constexpr std::uint32_t MCI_CLOSE = 0x0804;
inline constexpr std::uint32_t MCI_PLAY = 0x0806;
inline constexpr std::uint32_t MCI_SEEK = 0x0807;
inline constexpr std::uint32_t MCI_STOP = 0x0808;
inline constexpr std::uint32_t MCI_PAUSE = 0x0809;

inline constexpr std::uint32_t MCI_NOTIFY = 0x00000001;
inline constexpr std::uint32_t MCI_WAIT = 0x00000002;
inline constexpr std::uint32_t MCI_FROM = 0x00000004;
inline constexpr std::uint32_t MCI_TO = 0x00000008;
inline constexpr std::uint32_t MCI_OPEN_SHAREABLE = 0x00000100;
inline constexpr std::uint32_t MCI_OPEN_ELEMENT = 0x00000200;
inline constexpr std::uint32_t MCI_OPEN_ALIAS = 0x00000400;
inline constexpr std::uint32_t MCI_OPEN_TYPE = 0x00002000;

// ---- Error codes (0 is success) ----

inline constexpr std::uint32_t MCIERR_BASE = 256;
inline constexpr std::uint32_t MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
inline constexpr std::uint32_t MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
inline constexpr std::uint32_t MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
inline constexpr std::uint32_t MCIERR_HARDWARE = MCIERR_BASE + 6;
inline constexpr std::uint32_t MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr std::uint32_t MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
inline constexpr std::uint32_t MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
inline constexpr std::uint32_t MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
inline constexpr std::uint32_t MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
inline constexpr std::uint32_t MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
inline constexpr std::uint32_t MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
inline constexpr std::uint32_t MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
inline constexpr std::uint32_t MCIERR_INVALID_FILE = MCIERR_BASE + 40;

// The parameter block of the command messages; each command reads the fields its flags name.
struct MciParms {
    HWND callback = 0;          // the window that gets MM_MCINOTIFY with MCI_NOTIFY
    std::uint32_t deviceId = 0; // MCI_OPEN answers it here
    std::string deviceType;     // MCI_OPEN_TYPE: "sequencer"
    std::string elementName;    // MCI_OPEN_ELEMENT: the file (program path)
    std::uint32_t from = 0;     // MCI_FROM, in ms
    std::uint32_t to = 0;       // MCI_TO, in ms
};

// The sequencer is driven by command messages.
std::uint32_t mciSendCommand(std::uint32_t deviceId, std::uint32_t message, std::uint32_t flags, MciParms* parms);

// The cdaudio device is driven by command strings: "open cdaudio shareable alias 667", "sysinfo cdaudio
// quantity", "status 667 media present", "set 667 time format tmsf", "status 667 number of tracks",
// "status 667 length track 3", "status 667 position", "status 667 mode", "capability 667 can eject",
// "seek 667 to 03:00:00:00", "play 667 from 03:00:00:00 to 4", "play 667", "stop 667", "close 667".
// The reply (at most replySize - 1 characters) is written to reply when given. A numeric alias of 667 + n
// opens CD drive n; any other alias opens drive 0. With "notify" a finished play posts MM_MCINOTIFY.
std::uint32_t mciSendString(const std::string& command, char* reply, std::size_t replySize, HWND callback);

// The text for an error code; false (and "") for a code that has none.
bool mciGetErrorString(std::uint32_t error, std::string& text);

// ---- Devices ----

// MIDI output devices: the software synthesiser (1), unless a test took it away.
std::uint32_t midiOutGetNumDevs();

// Auxiliary devices: one CD-audio line per CD drive; its volume is a gain on that drive's sound.
inline constexpr std::uint16_t AUXCAPS_CDAUDIO = 1;
inline constexpr std::uint16_t AUXCAPS_AUXIN = 2;
inline constexpr std::uint32_t AUXCAPS_VOLUME = 0x0001;
inline constexpr std::uint32_t AUXCAPS_LRVOLUME = 0x0002;
inline constexpr std::uint32_t MMSYSERR_NOERROR = 0;
inline constexpr std::uint32_t MMSYSERR_BADDEVICEID = 2;
struct AUXCAPS {
    std::uint16_t technology = 0;
    std::uint32_t support = 0;
};
std::uint32_t auxGetNumDevs();
std::uint32_t auxGetDevCaps(std::uint32_t deviceId, AUXCAPS& caps);
// Low word left, high word right, 0..0xFFFF each.
std::uint32_t auxGetVolume(std::uint32_t deviceId, std::uint32_t& volume);
std::uint32_t auxSetVolume(std::uint32_t deviceId, std::uint32_t volume);

// The CD drives are the removable volumes of ListVolumes, in its order (GP2_CD_ROOT first). The host
// root of drive n, ending in '/', or "" when there is no such drive.
std::string CdDriveRoot(std::uint32_t drive);
// A track file of a CD root: "TrackNN" with NN 01-99 and the extension .wav, .flac, .ogg or .aiff, in any
// letter case. Answers the track number, or 0 for any other name.
std::uint32_t CdTrackNumberOfFile(const std::string& fileName);

// ---- Movies ----

inline constexpr std::uint32_t WM_MOVIE_NOTIFY = WM_USER + 13; // 0x40D, posted to the notify window
inline constexpr std::int32_t EC_COMPLETE = 1;

// Where decoded frames go: rgb565 pixels of the placed rectangle, handed over as each frame is due.
// The default draws into the screen's pixels.
using MovieFrameSink = void (*)(const std::uint16_t* pixels, std::int32_t pitchPixels, const RECT& rect);
void SetMovieFrameSink(MovieFrameSink sink);

// One movie at a time, like the one video window the game has. Every call answers false without a movie.
// Open probes the container and makes the decoders; a file without a video stream is refused.
bool MovieOpen(const std::string& programPath);
bool MovieOpenMemory(const std::uint8_t* data, std::size_t size); // fuzzing and tests: a copy is kept
bool MovieIsOpen();
void MovieClose();
bool MovieGetVideoSize(std::int32_t& width, std::int32_t& height);
// Frames are scaled to the rectangle; an empty rectangle is refused.
bool MovieSetWindowPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// Events (EC_COMPLETE at the end or on a damaged stream) go to this window as WM_MOVIE_NOTIFY.
bool MovieSetNotifyWindow(HWND window);
bool MovieRun();
bool MoviePause();
bool MovieStop(); // back to the start, not running
// Seconds, as the player's position interface gives them.
double MovieDuration();
double MoviePosition();
// Takes the next pending event; false when none is left.
bool MovieGetEvent(std::int32_t& code);
// Frames decoded and shown since the open.
std::uint32_t MovieFramesShown();

// ---- Sound ----

// Where rendered sound goes: each source (0 MIDI, 1 CD, 2 movie) hands over blocks of 44100 Hz stereo
// 16-bit frames as the clock owes them, and says when it falls quiet. Without a sink the sound is
// dropped, as on a machine without a sound card.
struct MediaSoundSink {
    void (*write)(int source, const std::int16_t* frames, std::size_t frameCount) = nullptr;
    void (*stop)(int source) = nullptr;
};
void SetMediaSoundSink(const MediaSoundSink& sink);

// ---- Service ----

// Renders what each playing device owes the output since the last call, follows the ends of songs,
// tracks and movies and posts their notices. Polled; re-entry does nothing.
void MediaService();

// Drops every device and movie (the state at program start).
void MediaReset();

} // namespace platform
