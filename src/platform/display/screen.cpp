#include "platform/display/screen.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/display/display_loss.h"
#include "platform/display/game_controller_input.h"
#include "platform/display/input_mapping.h"
#include "platform/graphics/changed_area.h"
#include "platform/system/files.h"

namespace qv::platform {

namespace {

constexpr Size kDesktopScreen{240, 320};
constexpr int kDefaultZoom = 2;

// Drivers that own the whole panel: the device screen is the panel.
bool isFramebufferDriver(std::string_view driver) {
  return driver == "fbdev" || driver == "fbcon" || driver == "mali";
}

bool isFullScreenDriver(std::string_view driver) {
  return driver == "kmsdrm" || driver == "kmsdrm_legacy" || driver == "directfb" ||
         driver == "vivante" || driver == "RPI" || isFramebufferDriver(driver);
}

bool isHeadlessDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// The largest zoom up to wanted at which the screen fits the usable desktop.
int fittingZoom(Size device, int wanted) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  int zoom = wanted;
  while (zoom > 1 && (device.width * zoom > usable.w || device.height * zoom > usable.h)) --zoom;
  return zoom;
}

// A desktop window and a headless screen are drawn in plain memory and copied
// to the window's surface: a 240 x 320 picture at integer zoom needs no GPU,
// and the GL stack behind an accelerated renderer costs more to load than the
// whole player. Full-screen drivers may have no window surface, so they keep
// SDL's first renderer; so does a desktop driver without one (Wayland). The
// hints only fill in what the user's environment leaves unset.
SDL_Renderer* createRenderer(SDL_Window* window, bool inMemory) {
  if (inMemory) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) return renderer;
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
  if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) return renderer;
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

struct Screen::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  InputMapper mapper;
  std::unique_ptr<GameControllerInput> controllers = std::make_unique<GameControllerInput>();
};

std::unique_ptr<Screen> Screen::open(const UiOptions& options, std::string& error) {
  if (options.headless && !std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (options.headless || (named && isHeadlessDriver(named))) {
    // Nothing is shown: plain memory, no GL driver and its threads behind the window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  // The screen saver runs unless the player resets the idle timer.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // SDL falls back to memory when no display answers: refuse what was not asked for.
  if (isHeadlessDriver(driver) && !options.headless && !(named && isHeadlessDriver(named))) {
    error = "no display could be reached";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<Screen> screen(new Screen);
  screen->sdl_ = std::make_unique<Sdl>();
  screen->headless_ = isHeadlessDriver(driver);
  screen->fullScreen_ = isFullScreenDriver(driver);
  screen->framebuffer_ = isFramebufferDriver(driver);
  screen->wakeEvent_ = SDL_RegisterEvents(1);

  Size device = options.screenSize;
  SDL_DisplayMode mode;
  if (screen->fullScreen_ && (device.width <= 0 || device.height <= 0) &&
      SDL_GetDesktopDisplayMode(0, &mode) == 0)
    device = {mode.w, mode.h};
  if (device.width <= 0 || device.height <= 0) device = kDesktopScreen;
  screen->device_ = device;
  screen->zoom_ =
      screen->fullScreen_ ? 1 : fittingZoom(device, options.zoom > 0 ? options.zoom : kDefaultZoom);

  const Uint32 flags = screen->fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_SHOWN;
  Sdl& sdl = *screen->sdl_;
  sdl.window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       device.width * screen->zoom_, device.height * screen->zoom_, flags);
  if (!sdl.window) {
    error = SDL_GetError();
    return nullptr;
  }
  // On X the screen is drawn in software whatever the environment asks: a GL
  // driver's own threads would go on drawing into a connection that is gone
  // (display_loss.h).
  if (driver == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  } else {
    sdl.renderer = createRenderer(sdl.window, screen->headless_ || !screen->fullScreen_);
  }
  // SDL wakes a waiting SDL_WaitEventTimeout from another thread through a
  // second X connection; when the server goes away, that thread meets the
  // loss in Xlib, which then ends the process under the running threads. On
  // X the loop waits on its connection and an eventfd of its own instead,
  // so only the user-interface thread ever talks to the display.
  screen->displayFd_ = displayConnection(sdl.window);
  if (screen->displayFd_ >= 0) screen->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  SDL_RendererInfo info;
  if (sdl.renderer && SDL_GetRendererInfo(sdl.renderer, &info) == 0)
    screen->keepsDrawing_ = std::string_view(info.name) == "software";
  if (sdl.renderer)
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB565,
                                    SDL_TEXTUREACCESS_STREAMING, device.width, device.height);
  if (!sdl.texture && !screen->headless_) {
    error = SDL_GetError();
    return nullptr;
  }
  // SDL passes pad input only to a focused window. A panel's window is alone
  // and a headless one never has focus; in a desktop window a pad pressed for
  // another program must not skip songs.
  if (screen->headless_ || screen->fullScreen_)
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Pads are optional: without SDL's game-controller support the keys and
  // the stylus still work.
  sdl.controllers->open(options.controllerMappings.empty()
                            ? programFolder() + u"gamecontrollerdb.txt"
                            : options.controllerMappings);
  return screen;
}

Screen::~Screen() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (!sdl_) return;
  // Before the video goes: the pads' subsystem rides on SDL's event loop.
  sdl_->controllers.reset();
  if (sdl_->texture) SDL_DestroyTexture(sdl_->texture);
  if (sdl_->renderer) SDL_DestroyRenderer(sdl_->renderer);
  if (sdl_->window) SDL_DestroyWindow(sdl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Point Screen::toScreen(int windowX, int windowY) const {
  int w = device_.width * zoom_, h = device_.height * zoom_;
  if (sdl_->window) SDL_GetWindowSize(sdl_->window, &w, &h);
  // The screen is centred when the window is larger than the zoomed screen.
  const int offsetX = std::max(0, (w - device_.width * zoom_) / 2);
  const int offsetY = std::max(0, (h - device_.height * zoom_) / 2);
  const auto toPixel = [&](int v, int offset, int limit) {
    const int shifted = v - offset;
    const int pixel = shifted >= 0 ? shifted / zoom_ : -((-shifted + zoom_ - 1) / zoom_);
    return std::clamp(pixel, 0, limit - 1);
  };
  return {toPixel(windowX, offsetX, device_.width), toPixel(windowY, offsetY, device_.height)};
}

void Screen::present(const Surface& screen, bool whole) {
  if (!sdl_->texture || screen.size() != device_) return;
  whole = whole || !keepsDrawing_ || shown_.size() != device_;
  const Rect changed = whole ? screen.bounds() : changedArea(shown_, screen);
  if (changed.empty()) return;
  const SDL_Rect from{changed.left, changed.top, changed.width(), changed.height()};
  SDL_UpdateTexture(sdl_->texture, &from, screen.row(changed.top) + changed.left,
                    device_.width * static_cast<int>(sizeof(uint16_t)));
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_->renderer, &w, &h);
  const int left = std::max(0, (w - device_.width * zoom_) / 2);
  const int top = std::max(0, (h - device_.height * zoom_) / 2);
  const SDL_Rect to{left + from.x * zoom_, top + from.y * zoom_, from.w * zoom_, from.h * zoom_};
  if (whole) {
    SDL_SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_->renderer);
  }
  SDL_RenderCopy(sdl_->renderer, sdl_->texture, &from, &to);
  SDL_RenderPresent(sdl_->renderer);
  ++presents_;
  if (!keepsDrawing_) return;
  if (whole)
    shown_ = screen;
  else
    shown_.copyFrom(screen, changed.left, changed.top, changed);
}

Surface Screen::readBack() const {
  int w = 0, h = 0;
  if (!sdl_->renderer || SDL_GetRendererOutputSize(sdl_->renderer, &w, &h) != 0) return {};
  Surface out(w, h);
  if (out.empty() || SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_RGB565,
                                          out.row(0), w * static_cast<int>(sizeof(uint16_t))) != 0)
    return {};
  return out;
}

void Screen::minimize() {
  if (!fullScreen_ && !headless_) SDL_MinimizeWindow(sdl_->window);
}

void Screen::raise() {
  if (headless_) return;
  SDL_RestoreWindow(sdl_->window);
  SDL_RaiseWindow(sdl_->window);
}

void Screen::watchForLoss(const std::string& message, int exitCode) {
  watchDisplayLoss(sdl_->window, message, exitCode);
}

void Screen::inhibitScreenSaver(bool on) {
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

bool Screen::takeEvent(int timeoutMs, std::vector<InputEvent>& input) {
  SDL_Event e;
  if (!waitForEvent(timeoutMs, e)) return false;
  if (e.type != wakeEvent_ && !(sdl_->controllers && sdl_->controllers->map(e, input)))
    sdl_->mapper.map(e, *this, input);
  return true;
}

void Screen::setControllerConfirmSwapped(bool swapped) {
  if (sdl_->controllers) sdl_->controllers->setConfirmSwapped(swapped);
}

bool Screen::waitForEvent(int timeoutMs, SDL_Event& e) {
  if (timeoutMs == 0) return SDL_PollEvent(&e);
  if (wakeFd_ < 0) return timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
  // Polling reads whatever the connection holds into SDL's queue, so what is
  // left to wait for arrives on the connection or the counter.
  if (SDL_PollEvent(&e)) return true;
  pollfd waits[2] = {{displayFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  ::poll(waits, 2, timeoutMs);
  uint64_t count = 0;
  if (waits[1].revents & POLLIN && ::read(wakeFd_, &count, sizeof count) < 0) count = 0;
  return SDL_PollEvent(&e);
}

void Screen::wake() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) return;  // full: it is awake anyway
    return;
  }
  SDL_Event e{};
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

void Screen::pushMouse(int phase, int windowX, int windowY) {
  SDL_Event e{};
  const Uint32 id = SDL_GetWindowID(sdl_->window);
  if (phase == 1) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = windowX;
    e.motion.y = windowY;
  } else {
    e.type = phase == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = phase == 0 ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = windowX;
    e.button.y = windowY;
  }
  SDL_PushEvent(&e);
}

void Screen::pushKey(int sdlKeycode) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(sdl_->window);
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sdlKeycode;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKeycode);
  SDL_PushEvent(&e);
}

void Screen::pushText(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(sdl_->window);
  std::strncpy(e.text.text, utf8.c_str(), sizeof(e.text.text) - 1);
  SDL_PushEvent(&e);
}

}  // namespace qv::platform
