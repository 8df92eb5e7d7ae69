#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/content/ContentDatabase.h"
#include "platform/core/Instantiate.h"
#include "platform/input/Input.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTypes.h"
#include "tests/platform/render/gl_fixture.h"

using namespace mf;
using namespace mf::test;

namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The demo scene and its template, validated like the game's content.
std::unique_ptr<ContentDatabase> LoadDemo() {
  const std::filesystem::path assets = MF_ASSETS_DIR;
  ContentDatabase::Sources src;
  src.templates.push_back({"assets/templates/demo/demo_character.json", Read(assets / "templates/demo/demo_character.json")});
  src.scenes.push_back({"assets/scenes/demo.json", Read(assets / "scenes/demo.json")});
  return ContentDatabase::Load(src);
}

class DemoSceneTest : public GlTest {
 protected:
  void SetUp() override {
    RegisterUiTypes();
    GlTest::SetUp();
    Resize(540, 960);
  }
};

}  // namespace

// The demo builds from content, draws every part of it, and its button
// replays the burst through an injected tap. The screenshot is kept as a
// test artefact (build/test-artefacts/demo.png).
TEST_F(DemoSceneTest, BuildsDrawsAndClicks) {
  std::unique_ptr<ContentDatabase> db;
  ASSERT_NO_THROW(db = LoadDemo());
  const SceneAsset* scene = db->FindScene("demo");
  ASSERT_NE(scene, nullptr);
  for (const Template* root : scene->roots) ASSERT_NE(Instantiate(*root), nullptr);

  for (int i = 0; i < 20; ++i) engine->Step(1.f / 60);
  const std::string shot = std::string(MF_BUILD_DIR) + "/test-artefacts/demo.png";
  ASSERT_TRUE(gfx->Screenshot(shot));

  auto& rs = engine->GetSystem<RenderSystem>();
  EXPECT_GE(rs.Stats().visibleRenderers, 20);
  EXPECT_LE(rs.Stats().drawCalls, 20);
  auto* burst = engine->Find("Demo/Burst")->GetComponent<ParticleSystem>();
  EXPECT_GT(burst->particleCount(), 0);
  auto* outline = engine->Find("Demo/Zombie")->GetComponent<Outline>();
  EXPECT_NE(outline, nullptr);

  Pixels px = Frame();
  // Sky at the top corners, the panel's dark fill near the bottom centre.
  EXPECT_TRUE(Near(px.At(5, px.height - 5), {0x8E / 255.f, 0xC5 / 255.f, 0xE8 / 255.f}));
  Vector2 panel = engine->GetSystem<UiSystem>().CenterOf("Demo/Canvas/Panel").value();
  EXPECT_LT(px.At(int(panel.x), int(panel.y)).r, 0.3f);

  // Tap the button: the burst starts a new cycle.
  burst->Stop(true, true);
  EXPECT_EQ(burst->particleCount(), 0);
  Vector2 button = engine->GetSystem<UiSystem>().CenterOf("Demo/Canvas/Panel/Button").value();
  auto& input = engine->GetSystem<InputSystem>();
  input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, button});
  engine->Step(1.f / 60);
  input.Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 0, button});
  engine->Step(1.f / 60);
  engine->Step(1.f / 60);
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_EQ(burst->particleCount(), 40);
}
