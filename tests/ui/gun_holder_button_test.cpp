#include "ui/GunHolderButton.h"

#include <gtest/gtest.h>

#include "platform/render/Sprite.h"
#include "tests/ui/ui_scene.h"

using namespace mf;
using namespace mf::test;

namespace {

using GunHolderButtonTest = UiScene;

// The slot holding the gun in hand shows its frame and rises.
TEST_F(GunHolderButtonTest, GunHolderMarksTheSlotOfTheGunInHand) {
  *GameMaster::inHandGuns = {2, 5, -1};
  GameMaster::currentGunNumber = 5;
  auto sprite = SpriteLibrary::Find("white");
  ASSERT_TRUE(sprite);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    GameObject* go = engine.CreateGameObject("Holder", wm->transform());
    go->AddComponent<RectTransform>();
    auto* btn = go->AddComponent<GunHolderButton>();
    btn->holderNum = slot;
    btn->pic = Add<Image>(go, "Pic");
    btn->holderTrans = engine.CreateGameObject("Rise", go->transform())->transform();
    btn->holderTrans->localPosition({0, 15, 0});
    btn->selectBorder = engine.CreateGameObject("Border", go->transform());
    btn->SetBtn(sprite);
    Run(0.25f);
    const bool selected = slot == 1;
    EXPECT_EQ(btn->pic->sprite(), sprite);
    EXPECT_EQ(btn->selectBorder->activeSelf(), selected);
    EXPECT_NEAR(btn->holderTrans->localPosition().y, selected ? 30 : 0, 1e-3);
  }
}

}  // namespace
