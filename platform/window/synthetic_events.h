// Device events pushed into the window's event queue as if a person made them: window
// points from the top-left, as SDL reports them. For tests and scripted runs of the window
// build; the next pumpEvents() (or run()'s next frame) handles them.
#pragma once

#include <string>

namespace skarm::synthetic {

enum class Key { Left, Right, Up, Down, A, D, W, S, Backspace, Escape };

void mouseButton(int x, int y, bool down);
void mouseMotion(int x, int y);
// Touch positions are fractions of the window, 0..1 from the top-left.
void finger(long long fingerId, float x, float y, bool down);
void fingerMotion(long long fingerId, float x, float y);
void key(Key key, bool down);
void text(const std::string& utf8);
void quit();
// The window losing or getting back the focus, as when the player switches away.
void focus(bool gained);
// Resizes the window that draws, as a person dragging its border would.
void resizeWindow(int width, int height);

}  // namespace skarm::synthetic
