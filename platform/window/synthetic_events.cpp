/*
 * The input functions fill in zeroed SDL events and push them on SDL's own queue, so they take the
 * same path as real input once the queue is polled. Long text may become several events, while
 * resizing acts on the window itself. The window is found through the GL context current on the
 * calling thread.
 */
#include "platform/window/synthetic_events.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace skarm::synthetic {

namespace {

// SDL copies the event into its queue, so callers can pass a local one.
void push(SDL_Event& e) { SDL_PushEvent(&e); }

}  // namespace

void mouseButton(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  push(e);
}

void mouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // The window front end ignores motion without the left button held, so this plays a drag and
  // needs a mouseButton() press first.
  e.motion.state = SDL_BUTTON_LMASK;
  e.motion.x = x;
  e.motion.y = y;
  push(e);
}

void finger(long long fingerId, float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
  // The window tells fingers apart by touch device and finger id together, so press, motion and
  // release must share this device id.
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = fingerId;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = down ? 1.0f : 0.0f;
  push(e);
}

void fingerMotion(long long fingerId, float x, float y) {
  SDL_Event e{};
  e.type = SDL_FINGERMOTION;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = fingerId;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1.0f;
  push(e);
}

void key(Key k, bool down) {
  // Key's value indexes this table, so the rows must keep the order of the enum.
  static const struct {
    SDL_Scancode scancode;
    SDL_Keycode sym;
  } kKeys[] = {
      {SDL_SCANCODE_LEFT, SDLK_LEFT},    {SDL_SCANCODE_RIGHT, SDLK_RIGHT}, {SDL_SCANCODE_UP, SDLK_UP},
      {SDL_SCANCODE_DOWN, SDLK_DOWN},    {SDL_SCANCODE_A, SDLK_a},         {SDL_SCANCODE_D, SDLK_d},
      {SDL_SCANCODE_W, SDLK_w},          {SDL_SCANCODE_S, SDLK_s},         {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}};
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = kKeys[static_cast<int>(k)].scancode;
  e.key.keysym.sym = kKeys[static_cast<int>(k)].sym;
  push(e);
}

void text(const std::string& utf8) {
  // SDL carries typed text in short pieces; longer texts go as several events.
  size_t at = 0;
  while (at < utf8.size()) {
    // One byte is left for the terminator, which the zeroed event supplies. The cut then backs off
    // to a UTF-8 character boundary: with room for 31 bytes and a two-byte letter at offsets 30
    // and 31, the piece takes 30.
    size_t n = std::min(utf8.size() - at, sizeof(SDL_TextInputEvent::text) - 1);
    while (n > 0 && at + n < utf8.size() && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
    // Malformed text with no boundary to cut at ends here instead of looping forever.
    if (n == 0) break;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, utf8.data() + at, n);
    push(e);
    at += n;
  }
}

void resizeWindow(int width, int height) {
  if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_SetWindowSize(window, width, height);
}

void focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  if (SDL_Window* window = SDL_GL_GetCurrentWindow()) e.window.windowID = SDL_GetWindowID(window);
  push(e);
}

void quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  push(e);
}

}  // namespace skarm::synthetic
