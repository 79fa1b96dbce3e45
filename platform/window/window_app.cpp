#include "platform/window/window_app.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>

#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/text/utf.h"
#include "platform/ui/event_system.h"
#include "platform/window/axis_smoothing.h"
#include "platform/window/frame_loop.h"
#include "platform/window/gl_driver_warmup.h"
#include "platform/window/tick_scheduler.h"

namespace skarm {

namespace {

constexpr int kMaxTicksPerFrame = 4;  // after a stall the game catches up this far, then lets go
constexpr int kMouseFinger = 0;

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

void callIfSet(const std::function<void()>& call) {
  if (call) call();
}

// Through SDL, so that on a phone a relative path reads from the app's packaged assets.
std::vector<unsigned char> readWholeFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) return bytes;
  const Sint64 size = SDL_RWsize(file);
  constexpr Sint64 kMaxFontBytes = 64 << 20;
  if (size > 0 && size <= kMaxFontBytes) {
    bytes.resize(static_cast<size_t>(size));
    if (SDL_RWread(file, bytes.data(), 1, bytes.size()) != bytes.size()) bytes.clear();
  }
  SDL_RWclose(file);
  return bytes;
}

}  // namespace

struct WindowApp::State {
  Engine& engine;
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::unique_ptr<Renderer> renderer;
  SmoothedAxis horizontal, vertical;
  std::map<SDL_Scancode, bool> keys;
  bool mouseDown = false;
  int mouseFinger = kMouseFinger;                               // 0 unless a touch already holds it
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;  // SDL finger -> engine finger id
  bool quit = false;
  bool away = false;
  bool cameBack = false;  // the next frame starts the tick count afresh
  bool textInput = true;
  int refreshRate = 60;
  std::string lastError;
  std::vector<uint8_t> lastPixels;

  explicit State(Engine& e, const WindowOptions& o) : engine(e), options(o) {}
  ~State() {
    renderer.reset();  // its GL objects go while the context still exists
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    // Only what open() started: a sound device opened beside the window keeps playing, and a
    // window opened after this one (a battle watched from the menu, then the game's again)
    // starts the video system afresh.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool held(SDL_Scancode code) const {
    auto it = keys.find(code);
    return it != keys.end() && it->second;
  }

  Vec2 drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }

  // SDL counts window points from the top-left; the engine counts drawable pixels from the
  // bottom-left.
  Vec2 fromWindowPoint(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    const Vec2 d = drawableSize();
    const float sx = ww > 0 ? d.x / static_cast<float>(ww) : 1.0f, sy = wh > 0 ? d.y / static_cast<float>(wh) : 1.0f;
    return {(static_cast<float>(x) + 0.5f) * sx, d.y - (static_cast<float>(y) + 0.5f) * sy};
  }
  Vec2 fromTouchPoint(float x, float y) const {
    const Vec2 d = drawableSize();
    return {x * d.x, (1.0f - y) * d.y};
  }

  int freeFingerId() const {
    for (int id = 0;; ++id) {
      bool used = mouseDown && id == mouseFinger;
      for (const auto& [key, value] : fingers) used = used || value == id;
      if (!used) return id;
    }
  }

  void handle(const SDL_Event& e) {
    Input& input = engine.input();
    switch (e.type) {
      case SDL_QUIT: quit = true; break;
      case SDL_WINDOWEVENT: handleWindowEvent(e.window.event); break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND: setAway(true); break;
      case SDL_APP_DIDENTERFOREGROUND: setAway(false); break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) quit = true;
        if (e.key.keysym.sym == SDLK_BACKSPACE) input.typeBackspace();
        if (options.onKeyPressed && !e.key.repeat) options.onKeyPressed(SDL_GetKeyName(e.key.keysym.sym));
        keys[e.key.keysym.scancode] = true;
        break;
      case SDL_KEYUP: keys[e.key.keysym.scancode] = false; break;
      case SDL_TEXTINPUT: input.typeText(fromUtf8(e.text.text)); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONUP: handleMouse(e); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: handleFinger(e); break;
      default: break;
    }
  }

  void handleWindowEvent(Uint8 event) {
    if (event == SDL_WINDOWEVENT_CLOSE) quit = true;
    const bool focusCounts = focusLossMeansAway();
    if ((focusCounts && event == SDL_WINDOWEVENT_FOCUS_LOST) || event == SDL_WINDOWEVENT_MINIMIZED ||
        event == SDL_WINDOWEVENT_HIDDEN)
      setAway(true);
    if ((focusCounts && event == SDL_WINDOWEVENT_FOCUS_GAINED) || event == SDL_WINDOWEVENT_RESTORED ||
        event == SDL_WINDOWEVENT_SHOWN)
      setAway(false);
    if (event == SDL_WINDOWEVENT_SIZE_CHANGED || event == SDL_WINDOWEVENT_RESIZED) {
      const Vec2 d = drawableSize();
      if (d.x > 0 && d.y > 0 && !options.keepScreenSize)
        engine.setScreenSize(static_cast<int>(d.x), static_cast<int>(d.y));
    }
  }

  // The left button plays one finger; touches SDL also reports as mouse events are left to handleFinger.
  void handleMouse(const SDL_Event& e) {
    Input& input = engine.input();
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && !mouseDown) {
          mouseFinger = freeFingerId();
          mouseDown = true;
          input.fingerDown(mouseFinger, fromWindowPoint(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        // Moves reported without the button held (the pointer entering the window, say) are
        // not a drag.
        if (mouseDown && e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
          input.fingerMove(mouseFinger, fromWindowPoint(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && mouseDown) {
          input.fingerMove(mouseFinger, fromWindowPoint(e.button.x, e.button.y));
          input.fingerUp(mouseFinger);
          mouseDown = false;
        }
        break;
      default: break;
    }
  }

  void handleFinger(const SDL_Event& e) {
    Input& input = engine.input();
    switch (e.type) {
      case SDL_FINGERDOWN: {
        const auto key = std::make_pair(e.tfinger.touchId, e.tfinger.fingerId);
        if (fingers.count(key)) break;
        const int id = freeFingerId();
        fingers[key] = id;
        input.fingerDown(id, fromTouchPoint(e.tfinger.x, e.tfinger.y));
        break;
      }
      case SDL_FINGERMOTION: {
        auto it = fingers.find({e.tfinger.touchId, e.tfinger.fingerId});
        if (it != fingers.end()) input.fingerMove(it->second, fromTouchPoint(e.tfinger.x, e.tfinger.y));
        break;
      }
      case SDL_FINGERUP: {
        auto it = fingers.find({e.tfinger.touchId, e.tfinger.fingerId});
        if (it == fingers.end()) break;
        input.fingerMove(it->second, fromTouchPoint(e.tfinger.x, e.tfinger.y));
        input.fingerUp(it->second);
        fingers.erase(it);
        break;
      }
      default: break;
    }
  }

  void setAway(bool now) {
    if (now == away) return;
    away = now;
    if (!away) cameBack = true;
    if (options.onAwayChanged) options.onAwayChanged(away);
  }

  // The on-screen keyboard (and desktop text events) only while a field takes text.
  void updateTextInput() {
    const auto* events = engine.system<UiEventSystem>();
    const bool want = !events || events->focused() != nullptr;
    if (want == textInput) return;
    textInput = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
  }
};

WindowApp::WindowApp(std::unique_ptr<State> state) : state_(std::move(state)) {}
WindowApp::~WindowApp() = default;

std::unique_ptr<WindowApp> WindowApp::open(Engine& engine, const PictureSource& pictures, const WindowOptions& options,
                                           std::string& error) {
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
    error = "window size out of range: " + std::to_string(options.width) + "x" + std::to_string(options.height);
    return nullptr;
  }
  std::string fontPath = options.fontPath;
  if (fontPath.empty())
    if (const char* env = std::getenv("SKARM_FONT")) fontPath = env;
  if (fontPath.empty()) fontPath = SKARM_FONT_PATH;
    // The font needs no GL: it is read and made ready on a thread of its own while the window and
    // its context open, most of which is the GL driver loading. A page has no thread to spare.
#if defined(__EMSCRIPTEN__)
  constexpr auto kFontLaunch = std::launch::deferred;
#else
  constexpr auto kFontLaunch = std::launch::async | std::launch::deferred;  // inline if no thread starts
#endif
  auto font = std::async(kFontLaunch, [fontPath, baked = options.bakedFont] {
    return Renderer::prepareFont(readWholeFile(fontPath), fontPath, baked);
  });
  // Touches stay touches and the mouse stays the mouse; the front end maps both itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // A screenshot run on a machine without a screen still works on the offscreen driver.
    if (options.screenshotPath.empty() || std::getenv("SDL_VIDEODRIVER")) {
      error = sdlError("cannot start the video system");
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = sdlError("cannot start the video system");
      return nullptr;
    }
  }
  auto state = std::make_unique<State>(engine, options);
  int width = options.width, height = options.height;
  chooseWindowSize(width, height);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  state->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!state->window) {
    error = sdlError("cannot open the window");
    return nullptr;
  }
  state->gl = SDL_GL_CreateContext(state->window);
  if (!state->gl) {
    error = sdlError("cannot create an OpenGL ES 3.0 context");
    return nullptr;
  }
  SDL_GL_MakeCurrent(state->window, state->gl);
  // The window's own display holds the driver now.
  endGlDriverWarmup();
  SDL_GL_SetSwapInterval(1);  // without vsync run() paces itself
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(state->window, &mode) == 0 && mode.refresh_rate > 0)
    state->refreshRate = mode.refresh_rate;

  state->renderer = std::make_unique<Renderer>();
  std::string warning;
  if (!state->renderer->init(font.get(), pictures, error, warning)) {
    error = "renderer: " + error;
    return nullptr;
  }
  if (!warning.empty()) engine.logError(warning);
  const Vec2 d = state->drawableSize();
  if (!options.keepScreenSize) engine.setScreenSize(static_cast<int>(d.x), static_cast<int>(d.y));
  state->updateTextInput();
  return std::unique_ptr<WindowApp>(new WindowApp(std::move(state)));
}

bool WindowApp::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) state_->handle(e);
  return !state_->quit;
}

void WindowApp::tick() {
  State& s = *state_;
  const float dt = s.engine.deltaTime();
  s.horizontal.setKeys(s.held(SDL_SCANCODE_LEFT) || s.held(SDL_SCANCODE_A),
                       s.held(SDL_SCANCODE_RIGHT) || s.held(SDL_SCANCODE_D));
  s.vertical.setKeys(s.held(SDL_SCANCODE_DOWN) || s.held(SDL_SCANCODE_S),
                     s.held(SDL_SCANCODE_UP) || s.held(SDL_SCANCODE_W));
  // The keyboard writes an axis only while it moves it, so a script's `axis` value or a
  // gamepad is not overwritten by idle keys every tick.
  auto drive = [&](const char* name, SmoothedAxis& axis) {
    const float before = axis.value();
    const float after = axis.advance(dt);
    if (after != 0.0f || before != 0.0f) s.engine.input().setAxis(name, after);
  };
  drive("Horizontal", s.horizontal);
  drive("Vertical", s.vertical);
  s.engine.step();
  s.updateTextInput();
}

void WindowApp::drawFrame() {
  const Vec2 d = state_->drawableSize();
  state_->renderer->draw(state_->engine, static_cast<int>(d.x), static_cast<int>(d.y));
}

void WindowApp::waitForDrawing() const { state_->renderer->finish(); }

void WindowApp::present() {
  SDL_GL_SwapWindow(state_->window);
  state_->renderer->endFrame();
}

std::vector<uint8_t> WindowApp::readPixels() const {
  return state_->renderer->readPixels(drawableWidth(), drawableHeight());
}

int WindowApp::drawableWidth() const { return static_cast<int>(state_->drawableSize().x); }
int WindowApp::drawableHeight() const { return static_cast<int>(state_->drawableSize().y); }
const DrawStats& WindowApp::lastDrawStats() const { return state_->renderer->lastStats(); }
const std::string& WindowApp::lastError() const { return state_->lastError; }

bool WindowApp::saveScreenshot(const std::string& path) {
  // Drawn now, from the scene as the last tick left it, and read before any swap.
  drawFrame();
  std::string error;
  if (!writePng(path, drawableWidth(), drawableHeight(), readPixels(), error)) {
    state_->lastError = error;
    state_->engine.logError(error);
    return false;
  }
  return true;
}

void WindowApp::tickAsAsked() {
  const int steps = state_->options.stepsPerTick ? state_->options.stepsPerTick() : 1;
  for (int k = 0; k < steps; ++k) tick();
}

int WindowApp::run(const std::function<bool()>& beforeTick) {
  using Clock = std::chrono::steady_clock;
  State& s = *state_;
  const double tickSeconds = Engine::kTickSeconds;
  const int screenshotAt = s.options.screenshotPath.empty() ? -1 : s.options.screenshotAfterFrames;
  if (screenshotAt == 0) return saveScreenshot(s.options.screenshotPath) ? 0 : 1;

  struct Loop {
    std::function<bool()> beforeTick;
    TickScheduler scheduler;
    Clock::time_point last = Clock::now();
    int ticks = 0;
    int code = 0;
  };
  // Kept beyond this call: in a browser the frames run after run() has returned to the page.
  auto loop = std::make_shared<Loop>(Loop{beforeTick, TickScheduler(tickSeconds, kMaxTicksPerFrame)});
  // A displayed frame: device events -> the ticks real time owes (at most kMaxTicksPerFrame,
  // each being the engine's own frame order) -> draw -> present; the frame loop waits for
  // the display.
  runFrameLoop(
      [this, loop, screenshotAt, tickSeconds]() {
        State& st = *state_;
        if (!pumpEvents()) return FrameOutcome::Finished;
        if (st.away) return FrameOutcome::Away;
        if (st.cameBack) {
          // The time away is not owed: the first frame back runs one tick, as a first frame does.
          st.cameBack = false;
          loop->scheduler = TickScheduler(tickSeconds, kMaxTicksPerFrame);
          loop->last = Clock::now();
        }
        const auto frameStart = Clock::now();
        const int due = st.options.fixedStep
                            ? 1
                            : loop->scheduler.ticksFor(std::chrono::duration<double>(frameStart - loop->last).count());
        loop->last = frameStart;
        for (int i = 0; i < due; ++i) {
          if (loop->beforeTick && !loop->beforeTick()) return FrameOutcome::Finished;
          tickAsAsked();
          ++loop->ticks;
          if (loop->ticks == screenshotAt) {
            loop->code = saveScreenshot(st.options.screenshotPath) ? 0 : 1;
            return FrameOutcome::Finished;
          }
        }
        drawFrame();
        present();
        callIfSet(st.options.onFrameShown);
        return FrameOutcome::Drawn;
      },
      s.refreshRate, !s.options.fixedStep);
  return loop->code;
}

}  // namespace skarm
