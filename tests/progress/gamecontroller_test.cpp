#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "game/Enums.h"
#include "levels/LevelController.h"
#include "platform/app/OffscreenGraphics.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "player/GunScript.h"
#include "player/PlayerController.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "ui/GunHolderButton.h"
#include "ui/InGameScript.h"
#include "ui/NotifpanelScript.h"
#include "ui/WindowManager.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

class GameControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameEnums();
    RegisterGameControllerTypes();
    RegisterGunScriptTypes();
    GameMaster::ResetRecord();
    for (int g = 0; g <= 9; ++g) (*GameMaster::gunUpgrades)[g] = GunData{};
    engine = std::make_unique<Engine>(EngineConfig{.seed = 1234});
    gc = engine->CreateGameObject("GameController")->AddComponent<GameController>();
  }
  void TearDown() override {
    engine.reset();
    LevelController::_instance = nullptr;
    WindowManager::_instance = nullptr;
    GameMaster::ResetRecord();
  }

  // A gun template whose root GunScript carries these authored stats.
  TemplateRef Gun(const std::string& name, nlohmann::json infos) {
    Template& t = templates.emplace_back();
    t.name = name;
    t.file = name + ".json";
    t.root.name = name;
    ComponentDesc d;
    d.type = TypeRegistry::Instance().Find("GunScript");
    d.fields = {{"infos", std::move(infos)}};
    d.jsonPath = "/components/0";
    t.root.components.push_back(std::move(d));
    TemplateRef r;
    r.name = name;
    r.ptr = &t;
    return r;
  }
  TemplateRef Plain(const std::string& name) {
    Template& t = templates.emplace_back();
    t.name = t.root.name = name;
    TemplateRef r;
    r.name = name;
    r.ptr = &t;
    return r;
  }
  // A level controller that never runs its own lifecycle, with a player.
  PlayerController* MakeLevelWithPlayer() {
    GameObject* lcObj = engine->CreateGameObject("LevelController");
    lcObj->SetActive(false);
    LevelController::_instance = lcObj->AddComponent<LevelController>();
    GameObject* playerObj = engine->CreateGameObject("Player");
    auto* player = playerObj->AddComponent<PlayerController>();
    GameObject* guide = engine->CreateGameObject("Guide", playerObj->transform());
    guide->SetActive(false);
    player->guide = guide->transform();
    for (const char* hand : {"HandR", "HandL"})
      player->gunHolder.emplace_back(engine->CreateGameObject(hand, playerObj->transform())->transform());
    LevelController::_instance->currentPlayer = player;
    return player;
  }
  // A window manager with an in-game panel of two holder buttons and a notice.
  struct Ui {
    GunHolderButton* holders[2];
    Image* pics[2];
    NotifpanelScript* notif;
    Image* notifImg;
  };
  Ui MakeUi() {
    Ui ui{};
    GameObject* wmObj = engine->CreateGameObject("WindowManager");
    auto* wm = wmObj->AddComponent<WindowManager>();
    auto* panel = engine->CreateGameObject("InGame", wmObj->transform())->AddComponent<InGameScript>();
    for (int i = 0; i < 2; ++i) {
      GameObject* b = engine->CreateGameObject("Holder" + std::to_string(i), panel->transform());
      ui.holders[i] = b->AddComponent<GunHolderButton>();
      ui.holders[i]->holderNum = i;
      ui.pics[i] = engine->CreateGameObject("Pic", b->transform())->AddComponent<Image>();
      ui.holders[i]->pic = ui.pics[i];
      panel->gunHolders.emplace_back(ui.holders[i]);
    }
    GameObject* n = engine->CreateGameObject("Notif", wmObj->transform());
    ui.notif = n->AddComponent<NotifpanelScript>();
    ui.notifImg = engine->CreateGameObject("Img", n->transform())->AddComponent<Image>();
    ui.notif->gunImg = ui.notifImg;
    n->SetActive(false);
    wm->inGamePanel = panel;
    wm->notif = ui.notif;
    return ui;
  }
  static std::string SpriteName(const Image* img) {
    auto s = img->sprite();
    return s ? s->name : "";
  }

  std::unique_ptr<Engine> engine;
  GameController* gc = nullptr;
  std::deque<Template> templates;
};

// --- stat formulas -------------------------------------------------------------------

TEST_F(GameControllerTest, HealthTankAndFuelGoalFormulas) {
  struct Case {
    int healthLevel, capLevel, adder, health, tank;
  } cases[] = {
      {1, 1, 0, 100, 100},
      {1, 1, 1, 103, 104},
      {5, 1, 0, 112, 100},
      {5, 1, 1, 115, 104},
      {10, 7, 0, 127, 124},
  };
  for (const Case& c : cases) {
    GameMaster::healthLevel = c.healthLevel;
    GameMaster::capLevel = c.capLevel;
    EXPECT_EQ(gc->GetMaxHealth(c.adder), c.health) << "healthLevel " << c.healthLevel << " + " << c.adder;
    EXPECT_EQ(gc->GetPlayerMaxFuel(c.adder), c.tank) << "capLevel " << c.capLevel << " + " << c.adder;
  }
  const std::map<int, int> goals = {{1, 300}, {2, 1000}, {3, 700}, {4, 1000}, {5, 1000}, {11, 1000}};
  for (auto [level, goal] : goals) {
    GameMaster::level = level;
    EXPECT_EQ(gc->GetCarMaxFuel(), goal) << "level " << level;
  }
}

// --- money ---------------------------------------------------------------------------

TEST_F(GameControllerTest, SpendMoneyPaysOnlyWhatIsHeldAndRefreshesTheLabels) {
  auto* label = engine->CreateGameObject("Money")->AddComponent<Text>();
  gc->moneyTxts.emplace_back(label);

  GameMaster::money = 400;
  EXPECT_TRUE(gc->SpendMoney(400));
  EXPECT_EQ(GameMaster::money, 0);
  EXPECT_EQ(label->text(), "0");

  GameMaster::money = 399;
  label->text("untouched");
  EXPECT_FALSE(gc->SpendMoney(400));
  EXPECT_EQ(GameMaster::money, 399);
  EXPECT_EQ(label->text(), "untouched");

  GameMaster::money = 0;
  gc->AddMoney(123456);
  EXPECT_EQ(label->text(), "123K");
}

// A save file may hold any int32: what the game computes from it stops at the
// limits instead of wrapping (or, in the sanitizer build, aborting).
TEST_F(GameControllerTest, ValuesFromTheRecordSaturateAtTheIntLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  GameMaster::level = 2;
  GameMaster::money = kMax - 10;
  gc->AddMoney(1000);
  EXPECT_EQ(GameMaster::money, kMax);
  GameMaster::money = kMin + 10;
  gc->AddMoney(-1000);
  EXPECT_EQ(GameMaster::money, kMin);
  GameMaster::money = kMax;
  EXPECT_TRUE(gc->SpendMoney(-5)) << "a negative price is held by anyone";
  EXPECT_EQ(GameMaster::money, kMax);

  struct Case {
    int32_t level;
    int adder, health, tank;
  } cases[] = {{kMax, 0, kMax, kMax}, {kMax, 1, kMax, kMax}, {kMin, 0, kMin, kMin}, {kMax - 40, 0, kMax, kMax}};
  for (const Case& c : cases) {
    GameMaster::healthLevel = GameMaster::capLevel = c.level;
    EXPECT_EQ(gc->GetMaxHealth(c.adder), c.health) << c.level << " + " << c.adder;
    EXPECT_EQ(gc->GetPlayerMaxFuel(c.adder), c.tank) << c.level << " + " << c.adder;
  }

  (*GameMaster::gunUpgrades)[3] = GunData{kMax, 0};
  gc->UpgradeGun(3);
  EXPECT_EQ(gc->GetGunPowerWithNumber(3), kMax);
}

TEST_F(GameControllerTest, GunUpgradeLevelReadsTheRecordWithoutAddingEntries) {
  (*GameMaster::gunUpgrades)[2] = GunData{4, 1};
  GameMaster::gunUpgrades->erase(7);
  EXPECT_EQ(GameController::GunUpgradeLevel(2), 4);
  EXPECT_EQ(GameController::GunUpgradeLevel(7), 1) << "never upgraded";
  EXPECT_EQ(GameMaster::gunUpgrades->count(7), 0u);
  gc->UpgradeGun(2);
  EXPECT_EQ(gc->GetGunPowerWithNumber(2), 5);
  GameMaster::currentGunNumber = 2;
  EXPECT_EQ(gc->GetCurrentGunPower(), 5);
}

TEST_F(GameControllerTest, LevelOneGuideShowsAbove200UntilGunZeroIsUpgraded) {
  PlayerController* player = MakeLevelWithPlayer();
  GameObject* guide = player->guide->gameObject();
  GameMaster::level = 1;
  GameMaster::money = 150;

  struct Step {
    int gain;
    bool upgradeFirst;
    bool guided;  // the arrow is shown again after this gain
  } steps[] = {
      {40, false, false},  // 190
      {10, false, false},  // 200: not above
      {1, false, true},    // 201: the first gain above 200
      {5, false, true},    // every later gain too
      {5, true, false},    // gun 0 upgraded: no more
  };
  for (const Step& s : steps) {
    guide->SetActive(false);
    player->guidePos = {0, 0, 0};
    if (s.upgradeFirst) gc->UpgradeGun(0);
    gc->AddMoney(s.gain);
    EXPECT_EQ(guide->activeSelf(), s.guided) << "after +" << s.gain << " (money " << GameMaster::money << ")";
    if (s.guided) {
      EXPECT_EQ(player->guidePos, Vector3(-4, 0, -4));
    }
  }

  GameMaster::level = 2;
  (*GameMaster::gunUpgrades)[0].power = 1;
  guide->SetActive(false);
  gc->AddMoney(500);
  EXPECT_FALSE(guide->activeSelf()) << "the guide belongs to level 1 only";
}

// --- guns ------------------------------------------------------------------------------

TEST_F(GameControllerTest, GunLookupsFollowTheRecordsVariantAndReadAuthoredStats) {
  gc->guns.resize(11);
  gc->guns[0].gunPrefab = {Gun("rifle", {{"gunNumber", 0}, {"baseFireRate", 0.3}}),
                           Gun("rifle_gold", {{"gunNumber", 0}, {"baseGunPower", 40}, {"gunPic", "sprite:circle"}})};
  gc->guns[10].gunPrefab = {Gun("laser", {{"gunNumber", 10}})};
  gc->miniGun = Gun("minigun", {{"gunNumber", 6}});

  EXPECT_EQ(gc->GetGunWithNumber(0).ptr, gc->guns[0].gunPrefab[0].ptr);
  EXPECT_FLOAT_EQ(gc->GetGunInfo(0).baseFireRate, 0.3f);
  EXPECT_EQ(gc->GetGunInfo(0).baseGunPower, 15) << "fields left out keep their defaults";

  (*GameMaster::gunUpgrades)[0].craft = 1;
  EXPECT_EQ(gc->GetGunWithNumber(0).ptr, gc->guns[0].gunPrefab[1].ptr);
  EXPECT_EQ(gc->GetGunInfo(0).baseGunPower, 40);
  EXPECT_EQ(gc->GetGunInfo(0).gunPic.name, "circle");

  // Gun 10 has no entry until it is the gun in hand.
  EXPECT_FALSE(gc->GetGunWithNumber(10));
  GameMaster::currentGunNumber = 10;
  EXPECT_EQ(gc->GetCurrentGun().ptr, gc->guns[10].gunPrefab[0].ptr);
  ASSERT_TRUE(GameMaster::gunUpgrades->count(10));
  EXPECT_EQ((*GameMaster::gunUpgrades)[10], (GunData{1, 0}));

  MakeLevelWithPlayer();
  LevelController::_instance->onMiniGun = true;
  EXPECT_EQ(gc->GetCurrentGun().ptr, gc->miniGun.ptr);

  gc->UpgradeGun(10);
  gc->UpgradeGun(10);
  EXPECT_EQ(gc->GetGunPowerWithNumber(10), 3);
  EXPECT_EQ(gc->GetCurrentGunPower(), 3);
}

TEST_F(GameControllerTest, BrokenCatalogueEntriesAreLoggedNotFatal) {
  gc->guns.resize(1);
  gc->guns[0].gunPrefab = {Plain("no_gun_script"), Gun("typo", {{"baseFireRate", "fast"}})};
  LogCapture log;

  EXPECT_EQ(gc->GetGunInfo(0).baseFireRate, 0.4f);
  EXPECT_TRUE(log.Contains("has no GunScript")) << log.Text();

  (*GameMaster::gunUpgrades)[0].craft = 1;
  EXPECT_EQ(gc->GetGunInfo(0).baseFireRate, 0.4f);
  EXPECT_TRUE(log.Contains("typo.json: /components/0/infos/baseFireRate: expected float")) << log.Text();

  (*GameMaster::gunUpgrades)[0].craft = 5;  // no such variant: the basic one, said once
  EXPECT_EQ(gc->GetGunWithNumber(0).ptr, gc->guns[0].gunPrefab[0].ptr);
  EXPECT_EQ(gc->GetGunWithNumber(0).ptr, gc->guns[0].gunPrefab[0].ptr);
  EXPECT_EQ(gc->GetGunInfo(0).baseFireRate, 0.4f);
  EXPECT_EQ(gc->GetGunInfo(7).gunNumber, 0) << "a gun outside the catalogue";
  int said = 0;
  for (auto& l : log.Lines()) said += l.find("gun 0 has no variant 5 (2 variants); variant 0 is shown") != std::string::npos;
  EXPECT_EQ(said, 1) << log.Text();
}

TEST_F(GameControllerTest, AuthoredCatalogueIsReadThroughTheRegistry) {
  Gun("pistol", {{"gunNumber", 1}, {"baseMoney", 250}, {"isDoubleGun", true}});
  Template& pistol = templates.back();
  Assets::SetTemplateLookup([&](std::string_view n) { return n == "pistol" ? &pistol : nullptr; });
  Template scene;
  scene.name = "controller";
  ComponentDesc d;
  d.type = TypeRegistry::Instance().Find("GameController");
  d.fields = {{"guns", {{{"unlockLevel", 3}, {"gunPrefab", {"template:pistol"}}}}},
              {"enemyPrefab", {"template:pistol"}}};
  scene.root.components.push_back(d);
  GameObject* go = Instantiate(scene);
  Assets::SetTemplateLookup(nullptr);
  ASSERT_NE(go, nullptr);
  auto* authored = go->GetComponent<GameController>();
  ASSERT_EQ(authored->guns.size(), 1u);
  EXPECT_EQ(authored->guns[0].unlockLevel, 3);
  (*GameMaster::gunUpgrades)[0].craft = 0;
  const GunInfo& info = authored->GetGunInfo(0);
  EXPECT_EQ(info.gunNumber, 1);
  EXPECT_EQ(info.baseMoney, 250);
  EXPECT_TRUE(info.isDoubleGun);
  EXPECT_EQ(GameController::_instance, authored) << "the latest controller is the live one";
}

TEST_F(GameControllerTest, SetGunOnAnEmptyHolderChangesNothing) {
  gc->guns.resize(4);
  gc->guns[0].gunPrefab = {Gun("rifle", {{"gunPic", "sprite:white"}})};
  gc->guns[3].gunPrefab = {Gun("shotgun", {{"gunNumber", 3}, {"gunPic", "sprite:circle"}})};
  PlayerController* player = MakeLevelWithPlayer();
  Ui ui = MakeUi();
  *GameMaster::inHandGuns = {0, -1, -1};
  gc->SetHolders();
  EXPECT_EQ(SpriteName(ui.pics[0]), "white");
  EXPECT_FALSE(ui.holders[1]->gameObject()->activeSelf()) << "holder 1 is hidden while empty";

  ui.pics[0]->sprite(nullptr);
  gc->SetGun(1);
  EXPECT_EQ(GameMaster::currentGunNumber, 0);
  EXPECT_TRUE(player->currentGun.empty()) << "the player was asked to equip";
  EXPECT_EQ(SpriteName(ui.pics[0]), "") << "the holders were refreshed for nothing";
  gc->SetGun(7);  // no such holder
  EXPECT_EQ(GameMaster::currentGunNumber, 0);

  // A second gun in hand: equipping it shows holder 1 with its picture.
  *GameMaster::inHandGuns = {0, 3, -1};
  gc->SetGun(1);
  EXPECT_EQ(GameMaster::currentGunNumber, 3);
  EXPECT_EQ(player->currentHolderNumber, 1);
  ASSERT_EQ(player->currentGun.size(), 1u);
  EXPECT_EQ(player->currentGun[0]->infos.gunNumber, 3) << "the shotgun went into the hand";
  EXPECT_EQ(player->currentGun[0]->transform()->parent(), player->gunHolder[0].Get());
  EXPECT_TRUE(ui.holders[1]->gameObject()->activeSelf());
  EXPECT_EQ(SpriteName(ui.pics[1]), "circle");
  EXPECT_EQ(SpriteName(ui.pics[0]), "white");
}

// --- zombie templates ---------------------------------------------------------------------

TEST_F(GameControllerTest, SimpleEnemyIsMostlyTheFirstAndSpreadsOnlyPastAThirdOfTheGoal) {
  for (const char* n : {"z0", "z1", "z2", "z3"}) gc->enemyPrefab.push_back(Plain(n));
  GameMaster::level = 4;  // two kinds more than the first: elements 0..2
  const int kDraws = 2000;
  // Fuel delivered of the goal of 1000.
  for (int fuel : {0, 200, 350}) {
    GameMaster::currentFuelAmount = fuel;
    for (int i = 0; i < kDraws; ++i) ASSERT_EQ(gc->GetSimpleEnemy().name, "z0") << "fuel " << fuel;
  }
  GameMaster::currentFuelAmount = 400;
  std::map<std::string, int> seen;
  for (int i = 0; i < kDraws; ++i) ++seen[gc->GetSimpleEnemy().name];
  EXPECT_GE(seen["z0"], kDraws * 70 / 100);
  EXPECT_GT(seen["z1"], 0);
  EXPECT_GT(seen["z2"], 0);
  EXPECT_EQ(seen.count("z3"), 0u);
  // 70 % plain draws plus a third of the rest.
  EXPECT_NEAR(seen["z0"] / double(kDraws), 0.8, 0.03);

  gc->enemyPrefab.clear();
  LogCapture log;
  EXPECT_FALSE(gc->GetSimpleEnemy());
  EXPECT_TRUE(log.Contains("enemyPrefab is empty"));
}

TEST_F(GameControllerTest, BossEnemyWidensEveryThirdLevel) {
  for (const char* n : {"b0", "b1", "b2"}) gc->bigEnemyPrefab.push_back(Plain(n));
  struct Case {
    int level;
    std::set<std::string> allowed;
  } cases[] = {{1, {"b0"}}, {2, {"b0"}}, {3, {"b0"}}, {6, {"b0", "b1"}}, {30, {"b0", "b1", "b2"}}};
  for (const Case& c : cases) {
    GameMaster::level = c.level;
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) seen.insert(gc->GetBossEnemy().name);
    EXPECT_EQ(seen, c.allowed) << "level " << c.level;
  }
}

// --- new-gun notice ------------------------------------------------------------------------

TEST_F(GameControllerTest, CheckNotifShowsTheFirstNewGunOfTheLevelNotInHand) {
  gc->guns.resize(3);
  gc->guns[0] = {1, {Gun("rifle", {{"gunPic", "sprite:white"}})}};
  gc->guns[1] = {2, {Gun("colt", {{"gunPic", "sprite:ring"}})}};
  gc->guns[2] = {2, {Gun("shotgun", {{"gunPic", "sprite:circle"}}), Gun("shotgun_gold", {{"gunPic", "sprite:tick"}})}};
  Ui ui = MakeUi();
  *GameMaster::inHandGuns = {1, -1, -1};

  GameMaster::level = 1;
  gc->guns[2].unlockLevel = 1;
  (*GameMaster::inHandGuns)[0] = 0;
  gc->CheckNotif();
  EXPECT_FALSE(ui.notif->gameObject()->activeSelf()) << "never in level 1";

  gc->guns[2].unlockLevel = 2;
  *GameMaster::inHandGuns = {0, 1, -1};
  (*GameMaster::gunUpgrades)[2].craft = 1;
  GameMaster::level = 2;
  gc->CheckNotif();
  EXPECT_TRUE(ui.notif->gameObject()->activeSelf());
  EXPECT_EQ(SpriteName(ui.notifImg), "circle") << "gun 1 is in hand; gun 2's basic picture";

  ui.notif->gameObject()->SetActive(false);
  GameMaster::level = 4;
  gc->CheckNotif();
  EXPECT_FALSE(ui.notif->gameObject()->activeSelf()) << "nothing unlocks at level 4";
}

// --- every frame -----------------------------------------------------------------------------

class GameControllerFrames : public GameControllerTest {
 protected:
  void SetUp() override {
    GameControllerTest::SetUp();
    dir = fs::temp_directory_path() / ("mf_gc_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Application::persistentDataPath = dir.string();
  }
  void TearDown() override {
    GameControllerTest::TearDown();
    fs::remove_all(dir);
    Application::targetFrameRate = -1;
    Application::vSyncCount = 1;
  }
  void Press(KeyCode k) {
    auto& input = engine->GetSystem<InputSystem>();
    input.Enqueue({InputEvent::Type::KeyDown, k});
    engine->Step(0.25f);
    input.Enqueue({InputEvent::Type::KeyUp, k});
    engine->Step(0.25f);
  }
  std::vector<std::string> Pngs() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".png") out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir;
};

TEST_F(GameControllerFrames, CreationFrameRateFloorAndMoneyKey) {
  EXPECT_EQ(Application::vSyncCount, 0);
  Application::targetFrameRate = 30;
  engine->Step(0.25f);
  EXPECT_EQ(Application::targetFrameRate, 60);
  Application::targetFrameRate = 120;
  engine->Step(0.25f);
  EXPECT_EQ(Application::targetFrameRate, 120);

  GameMaster::level = 2;
  Press(KeyCode::A);
  EXPECT_EQ(GameMaster::money, 1000) << "once per key press";
}

TEST_F(GameControllerFrames, ScreenshotKeyHeadlessSaysWhyNothingIsWritten) {
  LogCapture log;
  Press(KeyCode::P);
  EXPECT_TRUE(log.Contains("0.25.png: no renderer draws in this run")) << log.Text();
  EXPECT_TRUE(Pngs().empty());
}

TEST_F(GameControllerFrames, ScreenshotKeyWritesThePngNamedByTheTime) {
  auto gfx = OffscreenGraphics::Create(*engine, 64, 64);
  ASSERT_NE(gfx, nullptr) << "no offscreen GL context (SDL_VIDEODRIVER=offscreen)";
  engine->CreateGameObject("Main Camera")->AddComponent<Camera>();
  Press(KeyCode::P);
  EXPECT_EQ(Pngs(), std::vector<std::string>{"0.25.png"});
  EXPECT_GT(fs::file_size(dir / "0.25.png"), 0u);
}

}  // namespace
