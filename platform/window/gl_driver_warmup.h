// The GL driver loaded on a thread of its own while the game sets itself up. Loading it (the
// driver library, its compiler, its first screen) is most of what opening the first window
// costs, and none of it needs the window: the window then finds the driver already in memory.
// Nothing drawn depends on it; where it cannot be done it does nothing.
#pragma once

namespace skarm {

// Starts the loading once per run; a second call does nothing.
void startGlDriverWarmup();
// Called once a window has its GL context, which keeps the driver loaded from then on: the
// loading lets its own hold on the driver go when it is done, without the window waiting for
// it. Nothing happens if nothing started.
void endGlDriverWarmup();
// At the run's end: lets the driver go and waits for the thread, whether or not a window
// opened. The loading cannot start again.
void finishGlDriverWarmup();

}  // namespace skarm
