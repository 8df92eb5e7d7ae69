#pragma once
// An engine with a real offscreen GL ES context (SDL's offscreen driver).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/app/OffscreenGraphics.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTypes.h"

namespace mf::test {

struct Pixels {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  // (x, y) in screen pixels with the origin at the bottom-left.
  Color At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(height - 1 - y) * width + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }
  template <class Pred>
  int Count(Pred pred, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
    if (x1 < 0) x1 = width;
    if (y1 < 0) y1 = height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(At(x, y)) ? 1 : 0;
    return n;
  }
};

inline bool Near(const Color& a, const Color& b, float tol = 0.08f) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderTypes();
    engine = std::make_unique<Engine>();
    Resize(kWidth, kHeight);
  }
  // A new offscreen screen of this size (the engine stays).
  void Resize(int w, int h) {
    gfx.reset();
    gfx = OffscreenGraphics::Create(*engine, w, h);
    ASSERT_NE(gfx, nullptr) << "no offscreen GL context (SDL_VIDEODRIVER=offscreen)";
  }
  void TearDown() override {
    gfx.reset();
    engine.reset();
  }
  Camera* MakeCamera(const Vector3& pos, const Vector3& lookAt, const Color& bg = Color::Black()) {
    GameObject* go = engine->CreateGameObject("Main Camera");
    go->tag = "MainCamera";
    go->transform()->position(pos);
    go->transform()->LookAt(lookAt);
    auto* cam = go->AddComponent<Camera>();
    cam->backgroundColor(bg);
    return cam;
  }
  Pixels Frame() {
    engine->Step(1.f / 60);
    Pixels p;
    EXPECT_TRUE(gfx->ReadPixels(p.rgba, p.width, p.height));
    return p;
  }

  static constexpr int kWidth = 320, kHeight = 480;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<OffscreenGraphics> gfx;
};

}  // namespace mf::test
