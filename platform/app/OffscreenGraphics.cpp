#include "platform/app/OffscreenGraphics.h"

#include <SDL2/SDL.h>

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/GlBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiSystem.h"

namespace mf {

std::unique_ptr<OffscreenGraphics> OffscreenGraphics::Create(Engine& engine, int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::ErrorF("offscreen graphics: bad size ", width, "x", height);
    return nullptr;
  }
  // Headless means no window on any display, whatever the desktop offers.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // only for this start
  if (started != 0) {
    Log::ErrorF("offscreen graphics: SDL video does not start: ", SDL_GetError());
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* w = SDL_CreateWindow("Marrowfell (offscreen)", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    Log::ErrorF("offscreen graphics: no window: ", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    Log::ErrorF("offscreen graphics: no GL ES 3.0 context: ", SDL_GetError());
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_MakeCurrent(w, ctx);
  auto backend = GlBackend::Create();
  if (!backend) {
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<OffscreenGraphics> g(new OffscreenGraphics());
  g->engine_ = &engine;
  g->window_ = w;
  g->context_ = ctx;
  g->width_ = width;
  g->height_ = height;
  Screen::width = width;
  Screen::height = height;
  auto& rs = engine.GetSystem<RenderSystem>();
  engine.GetSystem<UiSystem>();  // made up front, not in the middle of a frame
  rs.AttachBackend(std::move(backend));
  // Nobody sees the frames: draw only when the screen is read.
  rs.SetDrawEveryFrame(false);
  return g;
}

OffscreenGraphics::~OffscreenGraphics() {
  auto* w = static_cast<SDL_Window*>(window_);
  SDL_GL_MakeCurrent(w, static_cast<SDL_GLContext>(context_));
  // The backend's GL objects go while the context is still current.
  if (auto* rs = engine_->FindSystem<RenderSystem>()) rs->DetachBackend().reset();
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenGraphics::Screenshot(const std::string& path) {
  return engine_->GetSystem<RenderSystem>().Screenshot(path);
}

bool OffscreenGraphics::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  return engine_->GetSystem<RenderSystem>().ReadPixels(rgba, width, height);
}

}  // namespace mf
