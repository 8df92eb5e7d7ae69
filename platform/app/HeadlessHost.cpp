#include "platform/app/Host.h"

#include "platform/core/Screen.h"
#include "platform/core/Time.h"

namespace mf {

int RunHeadless(Engine& engine, const HostOptions& options, const FrameHook& afterFrame) {
  Application::isHeadless = true;
  Screen::width = options.screenWidth;
  Screen::height = options.screenHeight;
  const float dt = options.fixedDt > 0 ? options.fixedDt : 1.f / 60.f;
  for (int i = 0; options.frames < 0 || i < options.frames; ++i) {
    engine.Step(dt);
    if (afterFrame) afterFrame(engine);
    if (Application::quitRequested) break;
  }
  return 0;
}

}  // namespace mf
