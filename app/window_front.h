// The play loop in a window. The build links one of two forms: the window front end
// (window_front.cpp) or, in a build without SDL's video and OpenGL ES, one that says so
// (window_front_none.cpp).
#pragma once

#include <string>

namespace skarm {

class Game;
class ScriptRunner;
struct CommandLine;

// Whether this build can open a window; when not, `why` tells the player what to do.
bool hasWindow(std::string& why);
// Starts, on a thread of its own, what the first window can have made while the game sets
// itself up (the GL driver's loading); the first window takes it over. The run's end calls
// the finish, which waits for that thread if no window ever took it over.
void prepareFirstWindow();
void finishFirstWindowPreparation();
// Runs the game in a window until it closes, the frame count or the script ends; the exit code.
int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl);
// `skarm replay FILE`: the replay's battle in the window at `speed` times real time (1, 2 or
// 4), until it ends or the window closes; Space pauses and goes on, 1, 2 and 4 set the speed.
// The exit code as `replay --headless` gives it once the battle has ended.
int watchReplayFile(const std::string& path, int speed);

}  // namespace skarm
