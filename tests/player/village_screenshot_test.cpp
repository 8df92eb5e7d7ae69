// The game scene in a village on three screen shapes, drawn offscreen: the
// finger held on the joystick, the character aiming its gun at a zombie and a
// tracer in flight. The pictures go to build/test-artefacts/ to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "levels/LevelController.h"
#include "platform/app/OffscreenGraphics.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "player/FloatingJoystick.h"
#include "player/ParticleManager.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameMaster.h"
#include "game/GameTypes.h"
#include "ui/WindowManager.h"
#include "world/EnemyScript.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.f / 60;

// A tracer that has left the muzzle and is still flying.
bool TracerInFlight() {
  for (auto& b : ParticleManager::_instance->bullets)
    if (b && b->activeSelf())
      if (auto* s = b->GetComponent<BulletScript>(); s && s->bullet && s->bullet->localPosition().z > 0.5f) return true;
  return false;
}

TEST(VillageScreenshotTest, AimingAtAZombieWithTheFingerOnTheJoystick) {
  RegisterPlatformTypes();
  RegisterGameTypes();
  auto content = ContentDatabase::LoadAll();
  ASSERT_TRUE(content) << content.error;
  const fs::path out = fs::path(MF_BUILD_DIR) / "test-artefacts";
  fs::create_directories(out);

  const struct {
    int w, h;
  } screens[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  for (auto s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    fs::path data = fs::temp_directory_path() / ("mf_shot_" + std::to_string(::getpid()) + "_" + std::to_string(s.w));
    fs::remove_all(data);
    fs::create_directories(data);
    Application::persistentDataPath = data.string();
    GameMaster::ResetRecord();
    GameMaster::level = 3;  // the farmstead, with its tower
    *GameMaster::inHandGuns = {0, 1, -1};  // the gun of level 3 in hand already: no new-gun notice

    LogCapture quiet;
    auto engine = std::make_unique<Engine>(EngineConfig{.seed = 5});
    auto gfx = OffscreenGraphics::Create(*engine, s.w, s.h);
    ASSERT_NE(gfx, nullptr) << "no offscreen GL context (SDL_VIDEODRIVER=offscreen)";
    ASSERT_TRUE(engine->GetSystem<SceneManager>().LoadScene("game"));
    for (int i = 0; i < 150; ++i) engine->Step(kFrame);  // the fade-in

    PlayerController* player = LevelController::_instance->currentPlayer.Get();
    ASSERT_NE(player, nullptr);
    Vector3 at = player->transform()->position();
    TemplateRef walker;
    walker.name = "Walker";
    walker.ptr = content.database->FindTemplate("Walker");
    GameObject* zombie = Instantiate(walker, at + Vector3(1.2f, 0, 3.2f), Quaternion(math::Euler(0, 200, 0)));
    ASSERT_NE(zombie, nullptr);
    zombie->GetComponent<EnemyScript>()->enabled(false);  // it stands for the picture

    auto& input = engine->GetSystem<InputSystem>();
    const Vector2 touch{s.w * 0.5f, s.h * 0.18f};
    input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, touch});
    engine->Step(kFrame);
    // A third of the knob's travel: the character creeps, so it stays by the zombie.
    input.Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 0, touch + Vector2(s.w * 0.025f, s.w * 0.03f)});
    bool flying = false;
    for (int i = 0; i < 180 && !flying; ++i) {
      engine->Step(kFrame);
      flying = player->currentEnemy && TracerInFlight() && player->WeightSetter() > 0.99f;
    }
    EXPECT_TRUE(flying) << "no tracer in flight toward a target";
    EXPECT_NE(player->touchMgmt->movementFinger, 0u);
    EXPECT_TRUE(WindowManager::_instance->joystick->gameObject()->activeSelf());

    const fs::path png = out / ("village_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
    fs::remove(png);
    EXPECT_TRUE(gfx->Screenshot(png.string()));
    EXPECT_GT(fs::file_size(png), 10000u);
    gfx.reset();
    engine.reset();
    fs::remove_all(data);
  }
  GameMaster::ResetRecord();
}

}  // namespace
