/*
 * Tests the crates that open once the player has stood in their trigger for 30 s, and the helpers
 * that open in the same way and then leave. Crate builds one by hand, Inside and Away move the
 * player in and out of its trigger, and stepping the engine runs the countdown. The outcome is
 * read from the spilled collectibles, the ring, the label, the level's list of calls and
 * GameMaster::openPos, the record of opened numbers. A crate whose number is in that record starts
 * open, so a test that wants this must fill the record before its first step.
 */
#include <string>

#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "world/ChestScript.h"
#include "world/Collectible.h"
#include "world/HelperScript.h"
#include "world_scene.h"

using namespace mf;

namespace world_test {
namespace {

// Templates are looked up by name, so the names here must match those Crate asks for. The
// Collectible component is what Spilled counts.
const char* kCoin = R"({"name": "Coin", "tag": "collectible", "components": [
  {"type": "Collectible", "model": "coin"}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]})";
const char* kFuel = R"({"name": "FuelCan", "tag": "collectible", "components": [
  {"type": "Collectible", "model": "fuel"}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]})";

class ChestTest : public WorldScene {
 protected:
  // The base set-up comes first, as the templates and the player come with it. The player begins
  // far off, so no countdown runs until a test calls Inside.
  void SetUp() override {
    WorldScene::SetUp();
    LoadTemplates({{"coin.json", kCoin}, {"fuel.json", kFuel}});
    Away();
  }

  // A crate at (5, 0, 5) with a 2 m trigger, its ring, label and lid,
  // built inactive so that its start sees the authored values.
  template <class T>
  T* Crate(int number) {
    GameObject* go = engine->CreateGameObject("Crate", level->transform());
    go->SetActive(false);
    go->transform()->position(kAt);
    auto* box = go->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    auto* crate = go->AddComponent<T>();
    crate->crateNumber = number;
    crate->collectibles = {Template("Coin"), Template("FuelCan")};
    GameObject* holder = engine->CreateGameObject("Timer", go->transform());
    holder->SetActive(false);
    crate->timerHolder = holder;
    crate->timerTxt = engine->CreateGameObject("Label", holder->transform())->AddComponent<TextMesh>();
    GameObject* circle = engine->CreateGameObject("Circle", go->transform());
    crate->circleHolder = circle;
    crate->mat = circle->AddComponent<MeshRenderer>();
    // Only a chest gets a lid. A helper's figure is set by the test after Crate returns, which is
    // still in time because no step has run yet.
    if constexpr (std::is_same_v<T, ChestScript>)
      crate->door = engine->CreateGameObject("Lid", go->transform())->transform();
    go->SetActive(true);
    return crate;
  }

  // Only moves the player; the trigger notices on a later step.
  void Inside() { playerObject->transform()->position(kAt); }
  void Away() { playerObject->transform()->position({40, 0, 40}); }
  // Counts direct children, so the label holder, ring and lid, which have no Collectible, are left
  // out.
  static int Spilled(TimedOpening* c) {
    int n = 0;
    for (Transform* t : c->transform()->children()) n += t->GetComponent<Collectible>() != nullptr;
    return n;
  }
  // The share of the 30 s already served: 0 for an untouched crate, about 0.67 with 10 s left.
  static float Fill(TimedOpening* c) { return c->mat->material()->GetFloat("_Fillpercentage"); }

  static constexpr Vector3 kAt{5, 0, 5};
};

// The time is rounded to tenths before it is split: 9.96 becomes 10.0 and gives "10" and ".0",
// where splitting first would leave a 9 in front.
TEST_F(ChestTest, CountdownTextDrawsTheTenthsSmallerWithTheEntrySuffix) {
  const struct {
    float seconds;
    const char* suffix;
    const char* text;
  } cases[] = {{30, " s", "30<size=60%>.0 s"},
               {29.5f, "s", "29<size=60%>.5s"},
               {9.96f, "s", "10<size=60%>.0s"},
               {0.04f, "s", "0<size=60%>.0s"}};
  for (const auto& c : cases) EXPECT_EQ(TimedOpening::CountdownText(c.seconds, c.suffix), c.text) << c.seconds;
}

TEST_F(ChestTest, ACrateResumedAfterTwentySecondsHasTenLeftAndCallsZombiesAtFifteenAndThirty) {
  auto* crate = Crate<ChestScript>(3);
  Step();
  EXPECT_FALSE(crate->timerHolder->activeSelf()) << "hidden until the player steps in";
  EXPECT_EQ(Fill(crate), 0);

  Inside();
  StepSeconds(14.9f);
  EXPECT_TRUE(crate->timerHolder->activeSelf());
  EXPECT_TRUE(level->called.empty());
  // 14.9 and 5.1 make 20 s inside, so the call due at 15 s has come and the one due at 30 s has
  // not.
  StepSeconds(5.1f);
  ASSERT_EQ(level->called.size(), 1u) << "halfway, at 15 s";
  EXPECT_EQ(level->called[0], kAt);
  Away();
  StepSeconds(8);
  EXPECT_NEAR(crate->openTimer, 10, 0.05f) << "leaving pauses the countdown";
  EXPECT_TRUE(crate->timerHolder->activeSelf()) << "the label stays after leaving";

  // Set to the exact values after 20 s: 10 of 30 s left to open, and 10 of 15 s left to the next
  // call, so both run out together.
  crate->openTimer = 10;  // whole steps of float time drift by a step or so
  crate->callTimer = 10;
  Inside();
  Step();
  EXPECT_EQ(crate->timerTxt->text(), "10<size=60%>.0s") << "entry writes \" s\", the step after it \"s\"";
  // One step of 0.02 s leaves 9.98 s, so 20.02 of 30 s are served, while the label still rounds to
  // 10.0.
  EXPECT_NEAR(Fill(crate), 20.02f / 30, 1e-3f);
  StepSeconds(9.9f);
  EXPECT_FALSE(crate->isOpen);
  StepSeconds(0.2f);
  EXPECT_TRUE(crate->isOpen);
  EXPECT_EQ(level->called.size(), 2u) << "the second call comes with the opening";
  EXPECT_EQ(Spilled(crate), TimedOpening::kSpill);
  EXPECT_EQ(*GameMaster::openPos, std::vector<int32_t>{3});
  EXPECT_FALSE(crate->timerHolder->activeSelf());
  EXPECT_FALSE(crate->circleHolder->activeSelf());
  StepSeconds(1);
  EXPECT_NEAR(crate->door->localEulerAngles().x, 315, 0.5f) << "the lid swung to -45 degrees";
  // Longer than the 15 s between calls, so a call timer still running would add a third.
  StepSeconds(20);
  EXPECT_EQ(level->called.size(), 2u) << "an open crate calls nobody";
}

TEST_F(ChestTest, TheEntryLabelKeepsItsSpace) {
  auto* crate = Crate<ChestScript>(1);
  Step();
  // The player stays far away, so no stay callback can overwrite the label that the enter callback
  // writes.
  crate->openTimer = 10;
  // The enter callback alone, before any stay.
  crate->OnTriggerEnter(*playerObject->GetComponent<Collider>());
  EXPECT_EQ(crate->timerTxt->text(), "10<size=60%>.0 s");
}

TEST_F(ChestTest, CratesAndHelpersInTheRecordStartOpenSpillNothingAndIgnoreThePlayer) {
  *GameMaster::openPos = {4, 5};
  auto* crate = Crate<ChestScript>(4);
  auto* helper = Crate<HelperScript>(5);
  GameObject* figure = engine->CreateGameObject("Figure", helper->transform());
  helper->agent = figure->AddComponent<NavMeshAgent>();
  // The control: it stands in the same spot for the same 31 s but is not in the record, so it must
  // count down, open and add its number.
  auto* fresh = Crate<ChestScript>(6);
  Inside();
  StepSeconds(31);
  EXPECT_TRUE(crate->isOpen);
  EXPECT_TRUE(helper->isOpen);
  EXPECT_FALSE(figure->activeSelf()) << "a freed helper is gone";
  EXPECT_EQ(Spilled(crate), 0);
  EXPECT_EQ(Spilled(helper), 0);
  EXPECT_FALSE(crate->timerHolder->activeSelf());
  EXPECT_NEAR(crate->door->localEulerAngles().x, 315, 0.5f);
  EXPECT_TRUE(fresh->isOpen) << "the one not in the record counted and opened";
  EXPECT_EQ(*GameMaster::openPos, (std::vector<int32_t>{4, 5, 6})) << "no number twice";
}

TEST_F(ChestTest, AFreedHelperWalksToTheBaseAndLeaves) {
  GameObject* base = engine->CreateGameObject("Base", level->transform());
  base->transform()->position({-3, 0, -3});
  level->diePosition = base->transform();
  auto* helper = Crate<HelperScript>(2);
  GameObject* figure = engine->CreateGameObject("Figure", helper->transform());
  helper->agent = figure->AddComponent<NavMeshAgent>();
  Step();
  // Opens at once, without the 30 s wait. Unlike a helper found in the record, this one spills and
  // its figure stays active for now.
  helper->OpenChest(true);
  EXPECT_EQ(Spilled(helper), TimedOpening::kSpill);
  EXPECT_TRUE(figure->activeSelf());
  StepSeconds(HelperScript::kLeaveSeconds + 0.1f);
  EXPECT_FALSE(helper->agent) << "the figure is destroyed after 10 s";
}

}  // namespace
}  // namespace world_test
