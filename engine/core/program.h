#pragma once

// Which program this copy of the shared code is built into. The choice is made per build, never at
// run time: the libraries are compiled once for the game and once for the editor.
#ifndef GP2_BUILD_EDITOR
#error "GP2_BUILD_EDITOR must be set by the build"
#endif

namespace program {
inline constexpr bool kEditor = GP2_BUILD_EDITOR != 0;
inline constexpr bool kGame = !kEditor;
} // namespace program
