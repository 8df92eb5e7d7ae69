#pragma once
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTypes.h"
#include "tests/platform/render/gl_fixture.h"

namespace mf::test {

struct RectLayout {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0}, sizeDelta{100, 100};
};

inline GameObject* MakeCanvas(Engine& e, Vector2 reference = {1080, 1920}, float match = 0,
                              ScaleMode mode = ScaleMode::ScaleWithScreenSize) {
  GameObject* go = e.CreateGameObject("Canvas");
  go->AddComponent<RectTransform>();
  auto* s = go->AddComponent<CanvasScaler>();
  s->uiScaleMode(mode);
  s->referenceResolution(reference);
  s->matchWidthOrHeight(match);
  go->AddComponent<Canvas>();
  return go;
}

inline RectTransform* MakeRect(Engine& e, GameObject* parent, const char* name, const RectLayout& layout) {
  GameObject* go = e.CreateGameObject(name, parent->transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin(layout.anchorMin);
  rt->anchorMax(layout.anchorMax);
  rt->pivot(layout.pivot);
  rt->anchoredPosition(layout.anchoredPosition);
  rt->sizeDelta(layout.sizeDelta);
  return rt;
}

inline Image* MakeImage(Engine& e, GameObject* parent, const char* name, const RectLayout& layout,
                        const Color& c = Color::White()) {
  RectTransform* rt = MakeRect(e, parent, name, layout);
  auto* img = rt->gameObject()->AddComponent<Image>();
  img->color(c);
  return img;
}

class UiGlTest : public GlTest {
 protected:
  void SetUp() override {
    RegisterUiTypes();
    GlTest::SetUp();
  }
};

}  // namespace mf::test
