#pragma once

// The slot of "UI.KVX", the screens' layouts, open while the game's mode handler runs.
int OpenUiResourceFile();
void CloseUiResourceFile();
