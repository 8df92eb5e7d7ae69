// The combo caption and objects that open at a level.
#include <gtest/gtest.h>

#include "game/GameTypes.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "progress/GameMaster.h"
#include "ui/ComboTextScript.h"
#include "ui/UnlockOnLevel.h"

using namespace mf;

namespace {

constexpr float kFrame = 1.f / 60;

void Advance(Engine& e, float seconds) {
  for (float t = 0; t < seconds; t += kFrame) e.Step(kFrame);
}

TEST(ComboTextScript, SetTextShowsTheCountGrowsInAndSplashesAndFadeOutHides) {
  RegisterPlatformTypes();
  RegisterGameTypes();
  Engine engine;
  GameObject* camGo = engine.CreateGameObject("Camera");
  camGo->transform()->position({0, 10, -10});
  camGo->transform()->LookAt(Vector3{0, 0, 0}, {0, 1, 0});
  camGo->AddComponent<Camera>();
  GameObject* canvas = engine.CreateGameObject("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  GameObject* holder = engine.CreateGameObject("Combo", canvas->transform());
  auto* combo = holder->AddComponent<ComboTextScript>();
  GameObject* pos = engine.CreateGameObject("Pos", canvas->transform());
  combo->pos = pos->AddComponent<RectTransform>();
  GameObject* label = engine.CreateGameObject("Label", pos->transform());
  label->AddComponent<RectTransform>();
  combo->comboTxt = label->AddComponent<Text>();
  GameObject* drop = engine.CreateGameObject("Drop", pos->transform());
  drop->AddComponent<RectTransform>();
  combo->bloodDrips.push_back(drop->transform());
  pos->SetActive(false);
  GameObject* zombie = engine.CreateGameObject("Zombie");

  combo->SetText(12, zombie->transform());
  EXPECT_EQ(combo->comboTxt->text(), "x12");
  EXPECT_TRUE(pos->activeSelf());
  EXPECT_FLOAT_EQ(pos->transform()->localScale().x, 0);
  Advance(engine, 0.4f);
  EXPECT_NEAR(pos->transform()->localScale().x, 1, 1e-4);
  Vector3 d = drop->transform()->localPosition();
  EXPECT_LE(std::abs(d.x), 100);
  EXPECT_LE(std::abs(d.y), 100);
  float s = drop->transform()->localScale().x;
  EXPECT_TRUE(s >= 1 && s <= 2) << s;

  combo->FadeOut();
  Advance(engine, 0.1f);
  combo->SetText(13, zombie->transform());  // a new combo during the fade grows in again
  Advance(engine, 0.4f);
  EXPECT_TRUE(pos->activeSelf());
  EXPECT_EQ(combo->comboTxt->text(), "x13");
  combo->FadeOut();
  Advance(engine, 0.3f);
  EXPECT_FALSE(pos->activeSelf());
}

TEST(UnlockOnLevel, LockedWithTheLevelBeforeOpensThreeSecondsInOnItAndOpenAfter) {
  RegisterPlatformTypes();
  RegisterGameTypes();
  struct Case {
    int level;
    bool lockedAtOnce, openAfter3s;
    const char* caption;
  };
  const Case cases[] = {{4, true, false, "Level 5"}, {5, true, true, ""}, {6, false, true, ""}};
  for (const Case& c : cases) {
    Engine engine;
    GameMaster::level = c.level;
    GameObject* root = engine.CreateGameObject("Door");
    root->SetActive(false);
    auto* u = root->AddComponent<UnlockOnLevel>();
    u->levelToOpen = 5;
    GameObject* lock = engine.CreateGameObject("Lock", root->transform());
    GameObject* open = engine.CreateGameObject("Open", root->transform());
    u->lockObj = lock;
    u->unlockObj = open;
    u->txt = engine.CreateGameObject("Caption", lock->transform())->AddComponent<TextMesh>();
    root->SetActive(true);
    engine.Step(kFrame);
    EXPECT_EQ(lock->activeSelf(), c.lockedAtOnce) << "level " << c.level;
    EXPECT_NE(open->activeSelf(), c.lockedAtOnce) << "level " << c.level;
    EXPECT_EQ(u->txt->text(), c.caption) << "level " << c.level;
    Advance(engine, 2.9f);
    EXPECT_EQ(open->activeSelf(), c.level > 5) << "level " << c.level << ", before 3 s";
    Advance(engine, 0.2f);
    EXPECT_EQ(open->activeSelf(), c.openAfter3s) << "level " << c.level;
    EXPECT_NE(lock->activeSelf(), c.openAfter3s) << "level " << c.level;
  }
  GameMaster::ResetRecord();
}

}  // namespace
