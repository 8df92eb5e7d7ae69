/*
 * A fixture for the interface tests: each test gets its own engine, a scene built from bare
 * objects, and pointers to the parts it drives and checks. SetUp registers the types and clears
 * the record before it creates the first object, then builds the scene and hands the parts to the
 * window manager. Tests call the window manager, move time on with Run and read the outcome from
 * Pos or from the parts themselves. The singletons and the record are static and outlive a test,
 * so TearDown clears them again.
 */
#pragma once
// A game interface built in code: a canvas with the window manager, its
// panels, the gun holders, the fader and the captions, plus the level
// controller, level, camera and game controller the panels reach. Those four
// sit under an inactive root, so their own start-up never runs: the test
// sets their singletons and fields by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "game/GameTypes.h"
#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTypes.h"
#include "player/FollowCamera.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "ui/ArmoryPanel.h"
#include "ui/GunUpgradePanel.h"
#include "ui/HealthUpgradePanel.h"
#include "ui/LevelCompletePanel.h"
#include "ui/PowerUpPanel.h"
#include "ui/WindowManager.h"

namespace mf::test {

constexpr float kFrame = 1.f / 60;

class UiScene : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();

    // Switched off before anything is added beneath it, so no component there is ever active, even
    // for a moment.
    GameObject* offstage = engine.CreateGameObject("Offstage");
    offstage->SetActive(false);
    lc = Add<LevelController>(offstage, "LevelController");
    level = Add<LevelScript>(offstage, "Level");
    cam = Add<FollowCamera>(offstage, "Camera");
    cam->rotTrans = engine.CreateGameObject("Rot", cam->transform())->transform();
    cam->moveTrans = engine.CreateGameObject("Move", cam->transform())->transform();
    gc = Add<GameController>(offstage, "GameController");
    level->cam = cam;
    lc->currentLevel = level;
    LevelController::_instance = lc;
    GameController::_instance = gc;

    GameObject* canvas = engine.CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<CanvasScaler>();
    canvas->AddComponent<Canvas>();
    wm = canvas->AddComponent<WindowManager>();

    gunUpgrade = Panel<GunUpgradePanel>(canvas, "GunUpgradePanel");
    health = Panel<HealthUpgradePanel>(canvas, "HealthPanel");
    armory = Panel<ArmoryPanel>(canvas, "ArmoryPanel");
    powerUp = Panel<PowerUpPanel>(canvas, "PowerUpPanel");
    complete = Panel<LevelCompletePanel>(canvas, "CompletePanel");
    // These labels are children of the hidden panel and show only with it, while levelTxt hangs on
    // the canvas itself.
    complete->zombieKillTxt = Label(complete->gameObject(), "Kills");
    complete->earningTxt = Label(complete->gameObject(), "Earning");
    complete->earningx3Txt = Label(complete->gameObject(), "Earningx3");

    holders = engine.CreateGameObject("GunHolders", canvas->transform());
    holders->AddComponent<RectTransform>();
    GameObject* faderGo = engine.CreateGameObject("Fader", canvas->transform());
    faderGo->AddComponent<RectTransform>();
    fader = faderGo->AddComponent<Image>();
    // Starts off, so a test that finds it active knows that a fade switched it on.
    faderGo->SetActive(false);
    levelTxt = Label(canvas, "LevelTxt");

    // SetUp never steps the engine, so the window manager's first step already finds these parts
    // in place.
    wm->gunUpgradePanel = gunUpgrade;
    wm->healthPanel = health;
    wm->armoryPanel = armory;
    wm->powerUpPanel = powerUp;
    wm->completePanel = complete;
    wm->inGameGunHolders = holders;
    wm->fader = fader;
    wm->levelTxt = levelTxt;
  }

  // The engine is a member and is destroyed after this runs, so no static pointer is left aimed at
  // its objects for the next test.
  void TearDown() override {
    LevelController::_instance = nullptr;
    GameController::_instance = nullptr;
    GameMaster::ResetRecord();
  }

  template <class T>
  T* Add(GameObject* parent, const char* name) {
    return engine.CreateGameObject(name, parent->transform())->AddComponent<T>();
  }

  // A hidden panel: inactive, below the screen, as authored.
  template <class T>
  T* Panel(GameObject* parent, const char* name) {
    GameObject* go = engine.CreateGameObject(name, parent->transform());
    // Off before the component is added, so the panel does not start up until something activates
    // it.
    go->SetActive(false);
    go->AddComponent<RectTransform>()->anchoredPosition({0, WindowManager::kHiddenY});
    return go->AddComponent<T>();
  }

  Text* Label(GameObject* parent, const char* name) {
    GameObject* go = engine.CreateGameObject(name, parent->transform());
    go->AddComponent<RectTransform>();
    return go->AddComponent<Text>();
  }

  void Run(float seconds) {
    // Rounded, not truncated: 0.25 s is 15 frames even if the float quotient lands just under 15.
    // Less than half a frame steps nothing.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine.Step(kFrame);
  }

  static Vector2 Pos(Behaviour* panel) { return panel->GetComponent<RectTransform>()->anchoredPosition(); }
  // Replaces the whole list. A slot of -1 is empty, and the third always is, so tests vary only
  // the first two.
  static void SetGuns(int first, int second) { *GameMaster::inHandGuns = {first, second, -1}; }

  Engine engine;
  LevelController* lc = nullptr;
  LevelScript* level = nullptr;
  FollowCamera* cam = nullptr;
  GameController* gc = nullptr;
  WindowManager* wm = nullptr;
  GunUpgradePanel* gunUpgrade = nullptr;
  HealthUpgradePanel* health = nullptr;
  ArmoryPanel* armory = nullptr;
  PowerUpPanel* powerUp = nullptr;
  LevelCompletePanel* complete = nullptr;
  GameObject* holders = nullptr;
  Image* fader = nullptr;
  Text* levelTxt = nullptr;
};

}  // namespace mf::test
