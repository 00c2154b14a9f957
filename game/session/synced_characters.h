#pragma once

// The characters a client draws are copies built from the host's records: the character records of
// messages 600, 601 and 602 create, remove and update them in the World's display list. The side that
// runs the world draws its own characters and has no display list, so the records change nothing there.
void InstallSyncedCharacters();
