/*
 * Checks the upgrade stations and the armory panel: the prices and labels of the health, capacity
 * and gun rows, what a purchase does to money and level, and how a gun gets into a hand slot. The
 * state lives in static fields of GameMaster, so the tests write levels and money there and call
 * SetAll, which brings the labels up to date; a successful upgrade refreshes its own row. The gun
 * bars and the armory follow the guns in hand, so SetGuns has to come before SetAll or before the
 * panel is shown.
 */
#include <gtest/gtest.h>

#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "player/GunScript.h"
#include "tests/ui/ui_scene.h"
#include "ui/GunHolderButton.h"
#include "ui/StationPoints.h"

using namespace mf;
using namespace mf::test;

namespace {

class StationsTest : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    health->healthBar = Bar(health->gameObject(), "Health");
    health->capBar = Bar(health->gameObject(), "Capacity");
    // One bar for each hand slot; the position in bars is the number of the slot it shows.
    for (int i = 0; i < 2; ++i) {
      GameObject* go = engine.CreateGameObject("Bar" + std::to_string(i), gunUpgrade->transform());
      go->AddComponent<RectTransform>();
      auto* bar = go->AddComponent<GunUpgradeBar>();
      bar->gunPanel = gunUpgrade;
      bar->levelTxt = Label(go, "Level");
      bar->amountTxt = Label(go, "Amount");
      bar->currentPowerTxt = Label(go, "Power");
      bar->nextPowerTxt = Label(go, "Next");
      bar->fireRateTxt = Label(go, "FireRate");
      gunUpgrade->bars.push_back(bar);
    }
    GameObject* p = engine.CreateGameObject("Player");
    p->tag = "Player";
    // The station test passes this collider to the trigger handlers itself, so no physics step has
    // to bring the two together.
    playerBody = p->AddComponent<SphereCollider>();
  }

  HealthUpgradeBar* Bar(GameObject* parent, const char* name) {
    GameObject* go = engine.CreateGameObject(name, parent->transform());
    go->AddComponent<RectTransform>();
    auto* bar = go->AddComponent<HealthUpgradeBar>();
    bar->levelTxt = Label(go, "Level");
    bar->amountTxt = Label(go, "Amount");
    bar->currentPowerTxt = Label(go, "Current");
    bar->nextPowerTxt = Label(go, "Next");
    return bar;
  }

  GunUpgradeBar* GunBar(int i) { return gunUpgrade->bars[i].Get(); }

  SphereCollider* playerBody = nullptr;
};

// Health costs 400 times its level and capacity 700 times: health level 3 is 1200, capacity level
// 2 is 1400. At 30 and 20 the sums are 12000 and 14000, written as 12K and 14K, while 1200 is
// still written in full.
TEST_F(StationsTest, HealthAndCapacityPricesGrowByLevel) {
  const struct {
    int healthLevel, capLevel;
    const char *healthPrice, *capPrice;
  } cases[] = {{1, 1, "400$", "700$"}, {3, 2, "1200$", "1400$"}, {30, 20, "12K$", "14K$"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.healthLevel);
    GameMaster::healthLevel = c.healthLevel;
    GameMaster::capLevel = c.capLevel;
    health->SetAll();
    EXPECT_EQ(health->healthBar->amountTxt->text(), c.healthPrice);
    EXPECT_EQ(health->capBar->amountTxt->text(), c.capPrice);
    EXPECT_EQ(health->healthBar->levelTxt->text(), "Level. " + std::to_string(c.healthLevel));
    // The argument is the number of levels ahead: 0 for the current one, 1 for what the upgrade
    // would give.
    EXPECT_EQ(health->healthBar->currentPowerTxt->text(), std::to_string(gc->GetMaxHealth(0)));
    EXPECT_EQ(health->healthBar->nextPowerTxt->text(), std::to_string(gc->GetMaxHealth(1)));
    EXPECT_EQ(health->capBar->nextPowerTxt->text(), std::to_string(gc->GetPlayerMaxFuel(1)));
  }
}

// One short of 1200 changes neither level nor money nor label; exactly 1200 is enough and leaves
// 0. The row then shows the next price, 4 x 400 = 1600, without a call to SetAll.
TEST_F(StationsTest, AHealthUpgradeNeedsTheWholePriceAndRefreshesTheRow) {
  GameMaster::healthLevel = 3;
  GameMaster::money = 1199;
  health->SetAll();
  health->HealthUpgrade();
  EXPECT_EQ(GameMaster::healthLevel, 3);
  EXPECT_EQ(GameMaster::money, 1199);
  EXPECT_EQ(health->healthBar->amountTxt->text(), "1200$");

  GameMaster::money = 1200;
  health->HealthUpgrade();
  EXPECT_EQ(GameMaster::healthLevel, 4);
  EXPECT_EQ(GameMaster::money, 0);
  EXPECT_EQ(health->healthBar->amountTxt->text(), "1600$");

  GameMaster::money = 700;
  health->CapUpgrade();
  EXPECT_EQ(GameMaster::capLevel, 2);
  EXPECT_EQ(GameMaster::money, 0);
  EXPECT_EQ(health->capBar->levelTxt->text(), "Level. 2");
}

TEST_F(StationsTest, TheGunPanelShowsOneBarPerGunInHandEachWithItsPrice) {
  (*GameMaster::gunUpgrades)[1].power = 3;
  // -1 marks an empty hand, and the bar for it is hidden.
  SetGuns(0, -1);
  gunUpgrade->SetAll();
  EXPECT_FALSE(GunBar(1)->gameObject()->activeSelf());
  EXPECT_EQ(GunBar(0)->levelTxt->text(), "Level. 1");

  SetGuns(0, 1);
  gunUpgrade->SetAll();
  ASSERT_TRUE(GunBar(1)->gameObject()->activeSelf());
  const GunInfo& inf = gc->GetGunInfo(1);
  EXPECT_EQ(GunBar(1)->levelTxt->text(), "Level. 3");
  // The price grows from the gun's base by one multiplier per power level, so power 3 adds three
  // of them.
  EXPECT_EQ(GunBar(1)->amountTxt->text(), std::to_string(inf.baseMoney + inf.moneyMultiplier * 3) + "$");
  EXPECT_NE(GunBar(0)->amountTxt->text(), GunBar(1)->amountTxt->text());
}

TEST_F(StationsTest, AGunUpgradeChargesThePriceOrLeavesTheBarAsItWas) {
  SetGuns(0, -1);
  gunUpgrade->SetAll();
  GunScript* gun = GunBar(0)->currentGun.Get();
  ASSERT_NE(gun, nullptr);
  // Read before the purchase, since the price follows the gun's level and changes with it.
  const int price = gun->GetMoneyAmount();
  const std::string before = GunBar(0)->amountTxt->text();

  GameMaster::money = price - 1;
  GunBar(0)->Upgrade();
  EXPECT_EQ(GameController::GunUpgradeLevel(0), 1);
  EXPECT_EQ(GameMaster::money, price - 1);
  EXPECT_EQ(GunBar(0)->amountTxt->text(), before);

  GameMaster::money = price + 5;
  GunBar(0)->Upgrade();
  EXPECT_EQ(GameController::GunUpgradeLevel(0), 2);
  EXPECT_EQ(GameMaster::money, 5);
  EXPECT_EQ(GunBar(0)->levelTxt->text(), "Level. 2");
  EXPECT_NE(GunBar(0)->amountTxt->text(), before);
}

// Entry is tried with the minigun flag on and then off, which shows that the first refusal comes
// from the flag. The exit is made with the flag on again, since a panel left open when the minigun
// starts must still close. Run(1) gives the panel time to open or shut.
TEST_F(StationsTest, AStationStaysShutWhileTheMinigunRunsButItsExitStillCloses) {
  GameObject* station = engine.CreateGameObject("GunStation");
  auto* point = station->AddComponent<GunUpgradePoint>();
  lc->onMiniGun = true;
  point->OnTriggerEnter(*playerBody);
  Run(1);
  EXPECT_FALSE(gunUpgrade->gameObject()->activeSelf());

  lc->onMiniGun = false;
  point->OnTriggerEnter(*playerBody);
  Run(1);
  EXPECT_TRUE(gunUpgrade->gameObject()->activeSelf());
  lc->onMiniGun = true;
  point->OnTriggerExit(*playerBody);
  Run(1);
  EXPECT_FALSE(gunUpgrade->gameObject()->activeSelf());
}

class ArmoryTest : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    // Guns 0 and 1 from level 1, gun 2 from level 5.
    gc->guns = {GunArray{1, {}}, GunArray{1, {}}, GunArray{5, {}}};
    // Level 3 lies between the two unlock levels, so guns 0 and 1 are open and gun 2 is locked.
    GameMaster::level = 3;
    for (int slot = 0; slot < 2; ++slot) {
      GameObject* go = engine.CreateGameObject("Slot", armory->transform());
      go->AddComponent<RectTransform>();
      auto* b = go->AddComponent<GunHolderButton>();
      b->holderNum = slot;
      b->pic = Add<Image>(go, "Pic");
      b->plus = engine.CreateGameObject("Plus", go->transform());
      b->selectBorder = engine.CreateGameObject("Border", go->transform());
      armory->gunBtns.push_back(b);
    }
    for (size_t i = 0; i < gc->guns.size(); ++i) {
      GameObject* go = engine.CreateGameObject("Gun", armory->transform());
      go->AddComponent<RectTransform>();
      auto* b = go->AddComponent<ArmoryButton>();
      b->lockObj = engine.CreateGameObject("Lock", go->transform());
      b->unlockObj = engine.CreateGameObject("Unlock", go->transform());
      b->gunImg = Add<Image>(go, "Img");
      GameObject* equip = engine.CreateGameObject("Equip", go->transform());
      equip->AddComponent<RectTransform>();
      b->equipBtn = equip->AddComponent<Button>();
      b->equipTxt = Label(equip, "Label");
      b->lockLevelTxt = Label(go, "LockLevel");
      b->tierTxt = Label(go, "Tier");
      b->nameTxt = Label(go, "Name");
      // A marker text: it is still there afterwards if the panel never wrote this label.
      b->nameTxt->text("untouched");
      armory->armBtns.push_back(b);
    }
    armory->handTutorial_00 = engine.CreateGameObject("Hand0", armory->transform());
    armory->handTutorial_01 = engine.CreateGameObject("Hand1", armory->transform());
  }
  ArmoryButton* Gun(int i) { return armory->armBtns[i].Get(); }
  GunHolderButton* Slot(int i) { return armory->gunBtns[i].Get(); }
};

TEST_F(ArmoryTest, SlotsEquipStatesAndTheLockedSilhouette) {
  SetGuns(0, -1);
  (*GameMaster::gunUpgrades)[1].craft = 1;
  wm->ShowArmoryPanel();
  Run(0.5f);
  EXPECT_TRUE(Slot(1)->plus->activeSelf()) << "an empty second slot shows the plus";
  EXPECT_FALSE(Slot(1)->pic->gameObject()->activeSelf());
  EXPECT_TRUE(Slot(0)->selectBorder->activeSelf());
  EXPECT_TRUE(armory->handTutorial_00->activeSelf());

  EXPECT_EQ(Gun(0)->equipTxt->text(), "equipped");
  EXPECT_FALSE(Gun(0)->equipBtn->interactable());
  EXPECT_EQ(Gun(1)->equipTxt->text(), "equip");
  EXPECT_TRUE(Gun(1)->equipBtn->interactable());
  EXPECT_EQ(Gun(1)->tierTxt->text(), "Tier 2");

  EXPECT_TRUE(Gun(2)->lockObj->activeSelf());
  EXPECT_FALSE(Gun(2)->unlockObj->activeSelf());
  EXPECT_EQ(Gun(2)->gunImg->color().r, 0);
  EXPECT_EQ(Gun(2)->lockLevelTxt->text(), "<size=50%>Unlock at</size>\nLvl. 5");
  EXPECT_EQ(Gun(2)->nameTxt->text(), "untouched") << "a locked gun keeps its name label as it was";

  // Choosing the empty slot moves the tutorial on from the first hand to the second, and equipping
  // a gun there ends it.
  armory->OnTap(1);
  EXPECT_FALSE(armory->handTutorial_00->activeSelf());
  EXPECT_TRUE(armory->handTutorial_01->activeSelf());
  EXPECT_TRUE(Slot(1)->selectBorder->activeSelf());
  Gun(1)->EquipGun();
  // The gun goes to the chosen slot, number 1. The list has three entries though the panel here
  // has two slots, and the third stays at -1.
  EXPECT_EQ(*GameMaster::inHandGuns, (std::vector<int32_t>{0, 1, -1}));
  EXPECT_FALSE(armory->handTutorial_01->activeSelf());
  EXPECT_EQ(Gun(1)->equipTxt->text(), "equipped");

  Gun(2)->EquipGun();
  EXPECT_EQ(*GameMaster::inHandGuns, (std::vector<int32_t>{0, 1, -1})) << "a locked gun is not equipped";
  armory->OnTap(2);
  EXPECT_EQ(armory->holderNumber, 1) << "a slot out of range changes nothing";
}

// Closing the panel keeps holderNumber, so on reopening slot 1 is selected again and not slot 0,
// the one selected when the panel is first shown.
TEST_F(ArmoryTest, TheSelectedSlotSurvivesClosing) {
  SetGuns(0, 1);
  wm->ShowArmoryPanel();
  Run(0.5f);
  armory->OnTap(1);
  EXPECT_FALSE(armory->handTutorial_01->activeSelf()) << "no hand once both slots hold guns";
  wm->CloseArmoryPanel();
  Run(1);
  wm->ShowArmoryPanel();
  Run(0.5f);
  EXPECT_EQ(armory->holderNumber, 1);
  EXPECT_TRUE(Slot(1)->selectBorder->activeSelf());
  EXPECT_FALSE(armory->handTutorial_00->activeSelf());
}

}  // namespace
