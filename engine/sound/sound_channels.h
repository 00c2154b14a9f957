#pragma once

// Pausing and resuming a sound channel (0-15). Nothing plays until the channel layer is in the program,
// so no channel is ever paused and these change nothing.
int PauseChannel(int channel);
int ResumeChannel(int channel);
int IsChannelPaused(int channel);
