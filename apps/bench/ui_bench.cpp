// Interface text: laying out 50 labels from scratch (the rich-text parse,
// glyph metrics, line breaking and alignment), as when every label of the
// HUD and the open panels changes in one frame. Budget: at most 0.2 ms.
// Also the interface overlay of a HUD of 50 labels on panels.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTypes.h"

namespace {

using namespace mf;

std::vector<std::string> Labels() {
  const char* forms[] = {"Level %d", "%d.5K", "29<size=60%%>.%d s</size>", "Fuel %d / 40",
                         "<size=50%%>Unlock at</size>\nLvl. %d", "x%d", "equip", "+%d"};
  std::vector<std::string> out;
  char buf[96];
  for (int i = 0; i < 50; ++i) {
    std::snprintf(buf, sizeof buf, forms[i % 8], i + 1);
    out.emplace_back(buf);
  }
  return out;
}

void BM_TextLayout_50Labels(benchmark::State& state) {
  Log::SetEcho(false);
  Font* font = Font::Default();
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  const std::vector<std::string> labels = Labels();
  TextStyle st;
  st.fontSize = 60;
  st.alignment = TextAnchor::MiddleCenter;
  st.wrap = true;
  TextLayoutResult r;
  for (auto& l : labels) LayoutText(l, st, {400, 120}, r);  // glyphs rasterised once, outside the loop
  size_t glyphs = 0;
  for (auto _ : state) {
    glyphs = 0;
    for (auto& l : labels) {
      LayoutText(l, st, {400, 120}, r);
      glyphs += r.quads.size();
    }
    benchmark::DoNotOptimize(r.quads.data());
  }
  state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_TextLayout_50Labels)->Unit(benchmark::kMicrosecond);

// Overlay of 50 labels on 50 panels, texts unchanged (layouts cached).
void BM_UiOverlay_50Labels(benchmark::State& state) {
  Log::SetEcho(false);
  RegisterUiTypes();
  Screen::width = 1080;
  Screen::height = 1920;
  Engine engine;
  GameObject* canvas = engine.CreateGameObject("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<CanvasScaler>();
  canvas->AddComponent<Canvas>();
  const std::vector<std::string> labels = Labels();
  for (int i = 0; i < 50; ++i) {
    GameObject* panel = engine.CreateGameObject("Panel", canvas->transform());
    auto* rt = panel->AddComponent<RectTransform>();
    rt->anchoredPosition({float(i % 5) * 200 - 400, float(i / 5) * 150 - 700});
    rt->sizeDelta({190, 140});
    auto* img = panel->AddComponent<Image>();
    img->sprite(SpriteLibrary::Find("panel"));
    img->type(ImageType::Sliced);
    GameObject* label = engine.CreateGameObject("Label", panel->transform());
    label->AddComponent<RectTransform>()->sizeDelta({180, 130});
    label->AddComponent<Text>()->text(labels[size_t(i)]);
  }
  UiSystem& ui = engine.GetSystem<UiSystem>();
  DynGeometry out;
  ui.BuildOverlay(out);
  for (auto _ : state) {
    out.Clear();
    ui.BuildOverlay(out);
    benchmark::DoNotOptimize(out.vertices.data());
  }
  state.counters["drawCalls"] = double(out.batches.size());
}
BENCHMARK(BM_UiOverlay_50Labels)->Unit(benchmark::kMicrosecond);

}  // namespace
