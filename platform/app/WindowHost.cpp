#include "platform/app/WindowHost.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GlBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiSystem.h"

namespace mf {

namespace {

constexpr int kNoDisplay = 3;

int NoDisplay(const char* why) {
  std::fprintf(stderr, "marrowfell: no display to open a window on (%s); run with --headless to play without one\n",
               why);
  return kNoDisplay;
}

bool DriverIsHeadless(const char* d) { return d && (!std::strcmp(d, "offscreen") || !std::strcmp(d, "dummy")); }

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

void UpdateScreen(SDL_Window* w, SdlInput& input) {
  int ww, wh, dw, dh;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  Screen::width = dw;
  Screen::height = dh;
  Screen::fullScreen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(w), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    Screen::dpi = ddpi * (ww > 0 ? float(dw) / float(ww) : 1.f);
  input.SetWindowSize(ww, wh, dw, dh);
}

}  // namespace

int RunWindow(Engine& engine, const HostOptions& options, const FrameHook& afterFrame) {
  SdlInput::ConfigureHints();
  const char* requested = std::getenv("SDL_VIDEODRIVER");
#if defined(__linux__) && !defined(__ANDROID__)
  // Probing for a display with none set makes the display libraries print
  // their own complaints; say it once, in our words.
  auto unset = [](const char* name) {
    const char* v = std::getenv(name);
    return !v || !*v;
  };
  if (!requested && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
    return NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return NoDisplay(SDL_GetError());
  Window win;
  // SDL falls back to its offscreen driver when no display answers; that is
  // only a window host when someone asked for it.
  if (DriverIsHeadless(SDL_GetCurrentVideoDriver()) && !DriverIsHeadless(requested))
    return NoDisplay("no X11 or Wayland display answered");

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (DriverIsHeadless(SDL_GetCurrentVideoDriver())) flags |= SDL_WINDOW_HIDDEN;
  win.window = SDL_CreateWindow("Marrowfell", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(options.screenWidth, 16), std::max(options.screenHeight, 16), flags);
  if (!win.window) return NoDisplay(SDL_GetError());
  win.context = SDL_GL_CreateContext(win.window);
  if (!win.context) {
    std::fprintf(stderr, "marrowfell: the window has no OpenGL ES 3.0 context (%s); run with --headless\n",
                 SDL_GetError());
    return kNoDisplay;
  }
  SDL_GL_MakeCurrent(win.window, win.context);
  auto backend = GlBackend::Create();
  if (!backend) {
    std::fprintf(stderr, "marrowfell: the renderer's shaders do not build on this GPU (see the log); run with --headless\n");
    return kNoDisplay;
  }
  // The presentation systems exist before the first frame: one made while the
  // engine walks its systems would disturb that walk.
  auto& render = engine.GetSystem<RenderSystem>();
  engine.GetSystem<UiSystem>();
  engine.GetSystem<AudioSystem>();
  render.AttachBackend(std::move(backend));
  render.SetDrawEveryFrame(true);
  // The renderer's GL objects must go while the context exists.
  struct Detach {
    RenderSystem& r;
    ~Detach() { r.DetachBackend().reset(); }
  } detach{render};

  Application::isHeadless = false;
  SdlInput input(engine.GetSystem<InputSystem>());
  UpdateScreen(win.window, input);

  int swapInterval = -1;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter();
  bool screenshotTaken = false;
  for (int frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) Application::Quit();
      if (e.type == SDL_WINDOWEVENT &&
          (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
        UpdateScreen(win.window, input);
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) {
        bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        UpdateScreen(win.window, input);
      }
      input.Handle(e);
    }
    if (Application::quitRequested) break;

    int wanted = Application::vSyncCount > 0 ? 1 : 0;
    if (wanted != swapInterval) {
      if (SDL_GL_SetSwapInterval(wanted) != 0 && wanted) SDL_GL_SetSwapInterval(0);
      swapInterval = wanted;
    }

    Uint64 now = SDL_GetPerformanceCounter();
    float measured = float(double(now - last) / double(freq));
    last = now;
    engine.Step(options.fixedDt > 0 ? options.fixedDt : measured);
    if (afterFrame) afterFrame(engine);
    const bool lastFrame = options.frames >= 0 && frame + 1 >= options.frames;
    if (lastFrame && !options.screenshotPath.empty()) {
      render.Screenshot(options.screenshotPath);
      screenshotTaken = true;
    }
    SDL_GL_SwapWindow(win.window);
    if (Application::quitRequested) break;

    // Pace to the target frame rate when the swap does not wait for the display.
    const int target = Application::targetFrameRate > 0 ? Application::targetFrameRate : 60;
    if (SDL_GL_GetSwapInterval() == 0 || DriverIsHeadless(SDL_GetCurrentVideoDriver())) {
      double spent = double(SDL_GetPerformanceCounter() - now) / double(freq);
      double budget = 1.0 / target;
      if (spent < budget) SDL_Delay(Uint32((budget - spent) * 1000));
    }
  }
  if (!options.screenshotPath.empty() && !screenshotTaken) {
    // Closed before the last frame: draw the scene once more and keep that.
    render.SetDrawEveryFrame(false);
    render.Screenshot(options.screenshotPath);
  }
  return 0;
}

}  // namespace mf
