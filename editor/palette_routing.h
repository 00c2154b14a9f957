#pragma once

// The shared palette list and the control panel meet here: the panel shows, empties and rebuilds the
// list, and a press on one of the list's cells goes to the panel's current page.
void InstallPaletteRouting();
