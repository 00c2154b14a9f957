#pragma once

// Movie playback. The MoviePlayer drives the platform's movie over the main window; MovieControl is the
// facade the rest of the program uses (0 when not initialised, and for the calls that need a movie, when
// none is open); PlayMovieInWidget finds a movie by name, centres it in a rectangle and runs it.
// Completion arrives as message 0x40D to the main window, which hands it to PollMovie.
#include <cstdint>
#include <span>

#include "engine/display/geometry.h"

inline constexpr std::uint16_t kMovieMaxPath = 260;
// How a movie sits in its widget: centred both ways, not scaled.
inline constexpr std::uint16_t kMovieAlign = kAlignHCentre | kAlignVCentre;

int InitMovieControl();
void ShutdownMovieControl();
int OpenMovie(const char* path);
int PlaceMovie(const Rect16& rect);
int GetMovieRect(Rect16& rect);
int PlayMovie();
int PauseMovie();
int StopMovie();
int IsMovieRunning();
int IsMoviePaused();
int IsMovieStopped();
std::uint32_t GetMovieDuration(); // whole seconds
std::uint32_t GetMoviePosition();
int PollMovie(); // non-zero when the movie completed (and has been closed)
void CloseMovie();
void MovieRedrawHook();
int IsMovieOpen();

// "Resource\Movies\<name>" under the user data directory, else under the data-CD root; 0 when neither
// exists (out unchanged).
int FindMovieFile(const char* name, std::span<char> out);
// The widget's absolute rectangle stands for the widget until the widget library calls this with it.
int PlayMovieInWidget(const char* name, const Rect16& widgetRect);

void MovieControlReset();
