#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <string>

#include "platform/app/WindowHost.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"

using namespace mf;

namespace {

// Sets an environment variable for the scope of a test.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> old;
  ScopedEnv(const char* n, const char* value) : name(n) {
    if (const char* o = std::getenv(n)) old = o;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~ScopedEnv() {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
};

}  // namespace

// The window host on SDL's offscreen driver: the frame loop runs the frames
// asked for, input pushed as SDL events reaches the finger handlers once, and
// the screenshot after the last frame shows the scene.
TEST(WindowHostTest, RunsFramesTakesInputAndWritesTheScreenshot) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  RegisterRenderTypes();
  Engine engine;
  GameObject* cam = engine.CreateGameObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->position({0, 0, -5});
  cam->AddComponent<Camera>()->backgroundColor({0, 0, 1});
  engine.CreateGameObject("Box")->AddComponent<MeshRenderer>();

  int downs = 0, ups = 0;
  engine.GetSystem<InputSystem>().OnFingerDown([&](const Finger&) { ++downs; });
  engine.GetSystem<InputSystem>().OnFingerUp([&](const Finger&) { ++ups; });

  HostOptions opt;
  opt.frames = 4;
  opt.fixedDt = 1.f / 60;
  opt.screenWidth = 180;
  opt.screenHeight = 320;
  opt.screenshotPath = std::string(MF_BUILD_DIR) + "/test-artefacts/window_host.png";
  std::remove(opt.screenshotPath.c_str());
  int frame = 0;
  auto hook = [&](Engine&) {
    if (++frame != 1) return;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 90;
    e.button.y = 160;
    SDL_PushEvent(&e);
    e.button.which = SDL_TOUCH_MOUSEID;  // a touch's mouse echo: dropped
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.which = 0;
    SDL_PushEvent(&e);
  };
  EXPECT_EQ(RunWindow(engine, opt, hook), 0);
  EXPECT_EQ(engine.FrameCount(), 4u);
  EXPECT_EQ(Screen::width, 180);
  EXPECT_EQ(Screen::height, 320);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);

  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(opt.screenshotPath.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 180);
  EXPECT_EQ(h, 320);
  EXPECT_GT(px[2], 240);  // top-left: the blue background
  const unsigned char* mid = px + (size_t(h / 2) * w + w / 2) * 4;
  EXPECT_LT(mid[2], 240);  // the box in the middle
  stbi_image_free(px);
}

// No display: one clear line that points to --headless, and a non-zero code.
TEST(WindowHostTest, WithoutADisplaySaysSoInOneLine) {
  // Asked for X11 by name, or left to find a display on its own.
  for (const char* wanted : {"x11", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(wanted ? wanted : "no driver named");
    ScopedEnv driver("SDL_VIDEODRIVER", wanted);
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    Engine engine;
    HostOptions opt;
    opt.frames = 1;
    testing::internal::CaptureStderr();
    int code = RunWindow(engine, opt);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0);
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(engine.FrameCount(), 0u);
  }
}
