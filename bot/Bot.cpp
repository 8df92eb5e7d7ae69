#include "bot/Bot.h"

#include <algorithm>
#include <cmath>

#include "levels/CaveEnterance.h"
#include "levels/CaveScript.h"
#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "player/GunScript.h"
#include "player/JumpOff.h"
#include "player/PlayerController.h"
#include "player/RopeJumpScript.h"
#include "player/PlayerTouchMovement.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "ui/ArmoryPanel.h"
#include "ui/GunHolderButton.h"
#include "ui/GunUpgradePanel.h"
#include "ui/HealthUpgradePanel.h"
#include "ui/LevelCompletePanel.h"
#include "ui/StationPoints.h"
#include "ui/WindowManager.h"
#include "world/CarLevelScript.h"
#include "world/CarScript.h"
#include "world/Collectible.h"
#include "world/EnemyScript.h"
#include "world/FuelPileScript.h"
#include "world/FuelPoint.h"

using namespace mf;

namespace {

constexpr float kPileStand = 2.0f;      // metres from a pile's centre: inside its volume, clear of the heap
constexpr float kProbeHeight = 0.5f;    // metres: below roofs, above the ground
constexpr float kPickUpBudget = 2;      // seconds spent on one pick-up before giving it up
constexpr float kStuckCheck = 1.5f;     // seconds between progress checks
constexpr float kStuckProgress = 0.75f; // metres wanted per check
constexpr float kDetourSeconds = 0.8f;
constexpr float kCrossingGain = 2;      // metres a crossing must save at least
constexpr int kTapPause = 20;           // frames to let a tapped panel react

Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}

Vector3 Turn(const Vector3& d, float degrees) {
  float r = glm::radians(degrees);
  float c = std::cos(r), s = std::sin(r);
  return {d.x * c - d.z * s, 0, d.x * s + d.z * c};
}

std::string PathOf(const GameObject& go) {
  std::string path = go.name;
  for (Transform* t = go.transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
  return path;
}

bool IsUnder(const GameObject* child, const GameObject* root) {
  for (Transform* t = child ? child->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

// Things the character walks among rather than around.
bool Passable(const Collider* c) {
  return !c || c->isTrigger || c->CompareTag("enemy") || c->CompareTag("Player") || c->CompareTag("collectible");
}

bool Alive(const GameObject* go) {
  if (!go || !go->activeInHierarchy()) return false;
  auto* e = go->GetComponent<EnemyScript>();
  return !e || !e->IsDead();
}

}  // namespace

Bot::Bot(Engine& engine) : engine_(engine) { Log::Info("bot: playing through the touch input"); }

void Bot::BeginFrame() {
  ++frame_;
  input_ = &engine_.GetSystem<InputSystem>();
  dt_ = Time::unscaledDeltaTime > 0 ? Time::unscaledDeltaTime : 1.f / 60.f;
  if (tapUpAt_) {
    input_->Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 0, *tapUpAt_});
    tapUpAt_.reset();
    waitFrames_ = kTapPause;
    return;
  }
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  WatchLevel();
  if (HandlePanels()) return;

  LevelController* lc = LevelController::_instance;
  LevelScript* level = lc ? lc->currentLevel.Get() : nullptr;
  CaveScript* cave = lc ? lc->currentCave.Get() : nullptr;
  auto* village = dynamic_cast<LevelSmallVillage*>(level);
  auto* car = dynamic_cast<CarLevelScript*>(level);
  const bool caveOn = cave && cave->gameObject()->activeInHierarchy();
  if (caveOn != inCave_) {
    inCave_ = caveOn;
    Log::InfoF("bot: level ", GameMaster::level, caveOn ? ": into the cave after " : ": out of the cave after ",
               int(levelSeconds_), " s", caveOn ? "" : (GameMaster::caveDone ? ", cleared" : ", not cleared"));
  }
  if (caveOn) {
    ReleaseCar();
    PlayCave();
  } else if (village && village->gameObject()->activeInHierarchy()) {
    ReleaseCar();
    PlayVillage();
  } else if (car && car->gameObject()->activeInHierarchy()) {
    ReleaseStick();
    PlayCar();
  } else {
    // A level on its way: wait.
    ReleaseStick();
    ReleaseCar();
    goal_ = Goal::none;
  }
}

// --- panels -----------------------------------------------------------------------

bool Bot::HandlePanels() {
  Button* best = nullptr;
  bool bestIsContinue = false;
  for (Button* b : engine_.FindObjectsOfType<Button>()) {
    if (!b->enabled() || !b->interactable()) continue;
    const std::string& name = b->gameObject()->name;
    bool isContinue = name == "Continue" && b->GetComponentInParent<LevelCompletePanel>();
    if (!isContinue && name != "Close") continue;
    // The armory being shopped at is closed by the shopping, once done.
    if (!isContinue && shop_ == Station::armory && b->GetComponentInParent<ArmoryPanel>()) continue;
    if (!best || (isContinue && !bestIsContinue)) {
      best = b;
      bestIsContinue = isContinue;
    }
  }
  panelUp_ = best && bestIsContinue;
  if (!best || !engine_.GetSystem<UiSystem>().CenterOf(PathOf(*best->gameObject()))) return false;
  goal_ = Goal::none;
  if (!TapWhenRested(best, bestIsContinue ? kReadSeconds : kRestSeconds)) return true;
  if (bestIsContinue) {
    auto* panel = best->GetComponentInParent<LevelCompletePanel>();
    std::string kills = panel && panel->zombieKillTxt ? panel->zombieKillTxt->text() : "?";
    std::string earning = panel && panel->earningTxt ? panel->earningTxt->text() : "?";
    Log::InfoF("bot: level ", GameMaster::level - 1, " complete after ", int(levelSeconds_),
               " s, the panel shows kills ", kills, ", earning ", earning, ": tapping continue");
  } else {
    Log::InfoF("bot: closing ", PathOf(*best->gameObject()));
  }
  return true;
}

bool Bot::TapWhenRested(Button* b, float rest) {
  auto& ui = engine_.GetSystem<UiSystem>();
  const std::string path = PathOf(*b->gameObject());
  std::optional<Vector2> at = ui.CenterOf(path);
  if (!at) return false;
  // A sliding panel moves its button between press and release: wait until it rests.
  if (path == buttonPath_ && buttonFrame_ == frame_ - 1 && glm::distance(*at, buttonAt_) < 0.5f) {
    buttonRest_ += dt_;
  } else {
    buttonPath_ = path;
    buttonAt_ = *at;
    buttonRest_ = 0;
  }
  buttonFrame_ = frame_;
  ReleaseStick();  // the tap is finger 0 too
  ReleaseCar();
  if (buttonRest_ < rest) return false;
  // Only what is on top there gets the tap.
  auto hits = ui.RaycastAll(*at);
  if (hits.empty() || !IsUnder(hits.front().gameObject, b->gameObject())) return false;
  Tap(*at);
  buttonRest_ = 0;
  return true;
}

void Bot::WatchLevel() {
  LevelController* lc = LevelController::_instance;
  LevelScript* level = lc ? lc->currentLevel.Get() : nullptr;
  if (level != level_.Get()) {
    level_ = level;
    levelFrames_ = 0;
    levelSeconds_ = 0;
    bestCombo_ = 0;
    carLogged_ = false;
    goal_ = Goal::none;
    shop_ = Station::none;
    pending_.reset();
    visited_ = 0;
  }
  if (!level) return;
  if (!panelUp_) levelSeconds_ += dt_;
  // The car level: its best combo while driving, its kills when the time is out.
  if (auto* c = dynamic_cast<CarLevelScript*>(level); c && c->currentCar && levelFrames_ >= 3 && !carLogged_) {
    bestCombo_ = std::max(bestCombo_, c->currentCar->combo);
    if (c->fuelAmount <= 0) {
      carLogged_ = true;
      Log::InfoF("bot: car level ", levelNumber_, ": kills ", level->enemyDieCount, ", best combo ", bestCombo_);
    }
  }
  // Two frames in, the level and its piles have started and read the record.
  if (++levelFrames_ != 3) return;
  levelNumber_ = GameMaster::level;
  crossings_.clear();
  taking_ = nullptr;
  for (auto* r : level->gameObject()->GetComponentsInChildren<RopeJumpScript>())
    if (r->endFloorPos) crossings_.push_back({r->transform(), r->endFloorPos, "rope"});
  for (auto* j : level->gameObject()->GetComponentsInChildren<JumpOff>())
    if (j->endPos) crossings_.push_back({j->transform(), j->endPos, "jump-off"});
  std::string piles;
  if (auto* v = dynamic_cast<LevelSmallVillage*>(level))
    for (auto& p : v->fuelPiles)
      if (p) piles += " " + std::to_string(p->number) + "=" + std::to_string(p->amount);
  Log::InfoF("bot: level ", GameMaster::level, " '", level->gameObject()->name, "': piles", piles.empty() ? " none" : piles,
             ", store ", GameMaster::currentFuelAmount, ", kills ", level->enemyDieCount);
}

// --- the village ------------------------------------------------------------------

void Bot::PlayVillage() {
  LevelController* lc = LevelController::_instance;
  auto* village = static_cast<LevelSmallVillage*>(lc->currentLevel.Get());
  PlayerController* player = lc->currentPlayer.Get();
  if (shop_ != Station::none && Shop(player)) return;
  if (!player || (GameController::_instance && !GameController::_instance->playerCanMove)) {
    ReleaseStick();  // a tour, a death, a crossing, a level change: a finger down now would be ignored
    if (taking_ && taking_->start && player &&
        glm::distance(Flat(player->transform()->position()), Flat(taking_->start->position())) < 2)
      Log::InfoF("bot: level ", levelNumber_, ": over the ", taking_->kind, " at ", int(taking_->start->position().x),
                 ", ", int(taking_->start->position().z));
    taking_ = nullptr;
    return;
  }
  // The joystick refused the finger (it came down over the interface): try again.
  if (stickDown_ && player->touchMgmt && player->touchMgmt->movementFinger == 0) {
    ReleaseStick();
    return;
  }
  if (GoToCave()) return;
  const Vector3 at = player->transform()->position();
  const int tank = player->fuelCollectAmount;

  FuelPileScript* nearestPile = nullptr;
  float nearest = INFINITY;
  for (auto& p : village->fuelPiles) {
    if (!p || p->amount <= 0) continue;
    float d = glm::distance(Flat(p->transform()->position()), Flat(at));
    if (d < nearest) {
      nearest = d;
      nearestPile = p.Get();
    }
  }
  auto points = village->gameObject()->GetComponentsInChildren<FuelPoint>();
  FuelPoint* point = points.empty() ? nullptr : points.front();

  if (goal_ == Goal::pile && (!goalTransform_ || !goalTransform_->gameObject()->GetComponent<FuelPileScript>() ||
                              goalTransform_->gameObject()->GetComponent<FuelPileScript>()->amount <= 0)) {
    goal_ = Goal::none;
    tankFull_ = false;
  }
  if (goal_ == Goal::point && (!goalTransform_ || tank == 0)) goal_ = Goal::none;
  if (goal_ == Goal::pickUp) {
    pickUpTime_ += dt_;
    auto* c = goalTransform_ ? goalTransform_->GetComponent<Collider>() : nullptr;
    if (!c || !c->enabled()) {
      goal_ = Goal::none;
    } else if (pickUpTime_ > kPickUpBudget) {
      // Out of reach, or lying in the collector since before it could take it.
      skipped_.push_back(goalTransform_->gameObject());
      goal_ = Goal::none;
    }
  }

  const bool standing = (goal_ == Goal::pile || goal_ == Goal::point) && lastFuel_ >= 0;
  std::erase_if(skipped_, [](const Ref<GameObject>& g) { return !g; });
  if (!standing && goal_ != Goal::pickUp) {
    // Something worth the detour lying near the way.
    float best = kPickUpReach;
    for (GameObject* go : engine_.FindGameObjectsWithTag("collectible")) {
      auto* c = go->GetComponent<Collider>();
      auto* col = go->GetComponent<Collectible>();
      if (!c || !c->enabled() || !col) continue;
      if (std::find(skipped_.begin(), skipped_.end(), Ref<GameObject>(go)) != skipped_.end()) continue;
      if (col->model == CollectiblesEnum::fuel && tankFull_) continue;
      float d = glm::distance(Flat(go->transform()->position()), Flat(at));
      if (d < best) {
        best = d;
        goal_ = Goal::pickUp;
        goalTransform_ = go->transform();
        pickUpTime_ = 0;
      }
    }
  }
  // Between runs, with nothing in the hands, the money is spent.
  if (goal_ == Goal::none && tank == 0 && StartShopping(village)) return;
  if (goal_ == Goal::none) {
    lastFuel_ = -1;
    stalled_ = 0;
    if (point && tank > 0 && (tankFull_ || !nearestPile)) {
      goal_ = Goal::point;
      goalTransform_ = point->transform();
    } else if (nearestPile) {
      goal_ = Goal::pile;
      goalTransform_ = nearestPile->transform();
    }
  }

  switch (goal_) {
    case Goal::none:
      ReleaseStick();
      return;
    case Goal::pickUp:
      WalkTo(at, goalTransform_->position());
      return;
    case Goal::pile: {
      auto* pile = goalTransform_->gameObject()->GetComponent<FuelPileScript>();
      Vector3 c = goalTransform_->position();
      Vector3 away = Flat(at - c);
      Vector3 stand = c + (glm::length(away) > 0.01f ? glm::normalize(away) : Vector3{0, 0, -1}) * kPileStand;
      if (!AtGoal(at, stand)) return;
      // Stand while the pile gives; when it stops with fuel left, the tank is full.
      if (pile->amount != lastFuel_) {
        lastFuel_ = pile->amount;
        stalled_ = 0;
      } else if ((stalled_ += dt_) > kStallSeconds) {
        tankFull_ = pile->amount > 0 && tank > 0;
        goal_ = Goal::none;
      }
      return;
    }
    case Goal::point: {
      if (!AtGoal(at, goalTransform_->position())) return;
      if (tank != lastFuel_) {
        lastFuel_ = tank;
        stalled_ = 0;
      } else if ((stalled_ += dt_) > kStallSeconds) {
        tankFull_ = false;
        goal_ = Goal::none;
        visited_ = 0;  // a new run: every station is worth a look again
      }
      return;
    }
  }
}

bool Bot::GoToCave() {
  // Between deliveries: the store holds the first load and the hands are empty.
  PlayerController* player = LevelController::_instance->currentPlayer.Get();
  if (GameMaster::caveDone || GameMaster::currentFuelAmount <= 0 || player->fuelCollectAmount > 0) return false;
  auto* level = LevelController::_instance->currentLevel.Get();
  for (CaveEnterance* e : level->gameObject()->GetComponentsInChildren<CaveEnterance>()) {
    if (!e->goInside || !e->gameObject()->activeInHierarchy()) continue;
    if (goal_ != Goal::none) {
      goal_ = Goal::none;
      ResetWalk();
    }
    lastFuel_ = -1;
    WalkTo(player->transform()->position(), e->transform()->position());
    return true;
  }
  return false;
}

void Bot::PlayCave() {
  LevelController* lc = LevelController::_instance;
  CaveScript* cave = lc->currentCave.Get();
  PlayerController* player = lc->currentPlayer.Get();
  if (!player || !player->gameObject()->activeInHierarchy() ||
      (GameController::_instance && !GameController::_instance->playerCanMove)) {
    ReleaseStick();
    return;
  }
  if (stickDown_ && player->touchMgmt && player->touchMgmt->movementFinger == 0) {
    ReleaseStick();
    return;
  }
  const Vector3 at = player->transform()->position();
  // The character aims and shoots by itself: close in on the nearest zombie.
  GameObject* target = nullptr;
  float nearest = INFINITY;
  for (auto& z : cave->enemies) {
    if (!Alive(z.Get())) continue;
    float d = glm::distance(Flat(z->transform()->position()), Flat(at));
    if (d < nearest) {
      nearest = d;
      target = z.Get();
    }
  }
  if (target) {
    if (nearest > kCaveStandOff) WalkTo(at, target->transform()->position());
    else ReleaseStick();
  } else if (cave->IsDone() && cave->endTrigger && cave->endTrigger->activeInHierarchy()) {
    WalkTo(at, cave->endTrigger->transform()->position());
  } else {
    ReleaseStick();  // the last bodies are still being cleaned away
  }
}

// --- shopping ---------------------------------------------------------------------

namespace {
int HandSlotOf(int gun) {
  const auto& hand = *GameMaster::inHandGuns;
  for (size_t i = 0; i < hand.size() && i < 2; ++i)
    if (hand[i] == gun) return int(i);
  return -1;
}
}  // namespace

Transform* Bot::StationIn(LevelScript* level, Station s) const {
  if (!level) return nullptr;
  Behaviour* b = nullptr;
  GameObject* root = level->gameObject();
  switch (s) {
    case Station::gun: b = root->GetComponentInChildren<GunUpgradePoint>(); break;
    case Station::health: b = root->GetComponentInChildren<HealthPoint>(); break;
    case Station::armory: b = root->GetComponentInChildren<ArmoryPoint>(); break;
    case Station::none: break;
  }
  return b ? b->transform() : nullptr;
}

std::optional<Bot::Offer> Bot::CheapestOffer() const {
  GameController* gc = GameController::_instance;
  LevelScript* level = LevelController::_instance ? LevelController::_instance->currentLevel.Get() : nullptr;
  if (!gc) return std::nullopt;
  auto open = [&](Station s) { return !(visited_ & (1u << int(s))) && StationIn(level, s); };
  std::vector<Offer> offers;
  const int gun = GameMaster::currentGunNumber;
  if (open(Station::gun) && gun >= 0 && gun < int(gc->guns.size()) && HandSlotOf(gun) >= 0)
    offers.push_back({Station::gun, Item::gun, GunScript::MoneyAmount(gc->GetGunInfo(gun))});
  if (open(Station::health)) {
    offers.push_back({Station::health, Item::health, HealthUpgradePanel::HealthPrice()});
    offers.push_back({Station::health, Item::capacity, HealthUpgradePanel::CapPrice()});
  }
  std::optional<Offer> best;
  for (const Offer& o : offers) {
    if (o.price <= 0 || o.price > GameMaster::money) continue;
    // A tie goes to the station it stands in: no walking to and fro.
    if (!best || o.price < best->price || (o.price == best->price && o.station == shop_)) best = o;
  }
  return best;
}

int Bot::GunToEquip() const {
  GameController* gc = GameController::_instance;
  const auto& hand = *GameMaster::inHandGuns;
  if (!gc || hand.size() < 2 || hand[1] >= 0) return -1;
  // The newest unlocked gun; the catalogue lists them by unlock level.
  for (int g = int(gc->guns.size()) - 1; g >= 0; --g)
    if (g != hand[0] && GameMaster::level >= gc->guns[g].unlockLevel) return g;
  return -1;
}

bool Bot::StartShopping(LevelScript* level) {
  Station next = Station::none;
  if (!(visited_ & (1u << int(Station::armory))) && GunToEquip() >= 0 && StationIn(level, Station::armory))
    next = Station::armory;
  else if (auto o = CheapestOffer())
    next = o->station;
  if (next == Station::none) return false;
  shop_ = next;
  shopAt_ = StationIn(level, next);
  shopArrived_ = false;
  shopSeconds_ = 0;
  shopWait_ = 0;
  pending_.reset();
  lastFuel_ = -1;
  ResetWalk();
  return true;
}

void Bot::EndShopping() {
  visited_ |= 1u << int(shop_);
  shop_ = Station::none;
  shopAt_ = nullptr;
  pending_.reset();
  goal_ = Goal::none;
  ResetWalk();
}

bool Bot::Shop(PlayerController* player) {
  if (pending_ && !LogPurchase()) {
    EndShopping();
    return false;
  }
  shopSeconds_ += dt_;
  WindowManager* wm = WindowManager::_instance;
  if (!player || !shopAt_ || !wm || shopSeconds_ > kShopBudget) {
    EndShopping();
    return false;
  }
  Behaviour* panel = shop_ == Station::gun      ? static_cast<Behaviour*>(wm->gunUpgradePanel.Get())
                     : shop_ == Station::health ? static_cast<Behaviour*>(wm->healthPanel.Get())
                                                : static_cast<Behaviour*>(wm->armoryPanel.Get());
  const bool open = panel && panel->gameObject()->activeInHierarchy();
  // The armory holds the player on its spot while open; the others are stood in.
  if (!(shop_ == Station::armory && open)) {
    const Vector3 at = player->transform()->position();
    const float off = glm::distance(Flat(at), Flat(shopAt_->position()));
    if (off >= (shopArrived_ ? kStandSlack : kArriveRadius)) {
      shopArrived_ = false;
      // A crossing, a death, a tour: the village's own waiting.
      if (GameController::_instance && !GameController::_instance->playerCanMove) return false;
      if (stickDown_ && player->touchMgmt && player->touchMgmt->movementFinger == 0) ReleaseStick();
      else WalkTo(at, shopAt_->position());
      return true;
    }
    shopArrived_ = true;
  }
  ReleaseStick();
  if (!open) {
    // No panel (the minigun runs): nothing to buy here this run.
    if ((shopWait_ += dt_) > kPanelWait) EndShopping();
    return true;
  }
  shopWait_ = 0;
  if (shop_ != Station::armory) {
    std::optional<Offer> o = CheapestOffer();
    if (!o || o->station != shop_) {
      EndShopping();  // walks on; leaving the station closes its panel
      return false;
    }
    TapOffer(*o);
    return true;
  }
  auto* armory = static_cast<ArmoryPanel*>(panel);
  if (GunToEquip() < 0) {
    TapOffer({Station::armory, Item::close, 0});
  } else {
    TapOffer({Station::armory, armory->holderNumber == 1 ? Item::equip : Item::slot, 0});
  }
  return true;
}

bool Bot::TapOffer(const Offer& o) {
  WindowManager* wm = WindowManager::_instance;
  Button* button = nullptr;
  int before = 0, gun = -1;
  switch (o.item) {
    case Item::gun: {
      GunUpgradePanel* panel = wm->gunUpgradePanel.Get();
      gun = GameMaster::currentGunNumber;
      const int slot = HandSlotOf(gun);
      if (panel && slot >= 0 && slot < int(panel->bars.size()) && panel->bars[slot])
        button = panel->bars[slot]->GetComponentInChildren<Button>();
      before = GameController::GunUpgradeLevel(gun);
      break;
    }
    case Item::health:
    case Item::capacity: {
      HealthUpgradePanel* panel = wm->healthPanel.Get();
      HealthUpgradeBar* bar = !panel ? nullptr : o.item == Item::health ? panel->healthBar.Get() : panel->capBar.Get();
      if (bar) button = bar->GetComponentInChildren<Button>();
      before = o.item == Item::health ? GameMaster::healthLevel : GameMaster::capLevel;
      break;
    }
    case Item::slot:
    case Item::equip:
    case Item::close: {
      ArmoryPanel* panel = wm->armoryPanel.Get();
      if (!panel) break;
      if (o.item == Item::slot && panel->gunBtns.size() > 1 && panel->gunBtns[1]) {
        button = panel->gunBtns[1]->GetComponentInChildren<Button>();
      } else if (o.item == Item::equip) {
        gun = GunToEquip();
        if (gun >= 0 && gun < int(panel->armBtns.size()) && panel->armBtns[gun]) button = panel->armBtns[gun]->equipBtn.Get();
      } else if (o.item == Item::close) {
        for (Button* b : panel->gameObject()->GetComponentsInChildren<Button>())
          if (b->gameObject()->name == "Close") button = b;
      }
      break;
    }
  }
  if (!button || !button->interactable()) {
    Log::InfoF("bot: level ", levelNumber_, ": nothing to tap for what it wanted; walking on");
    EndShopping();
    return false;
  }
  if (!TapWhenRested(button, kRestSeconds)) return false;
  if (o.item == Item::close) {
    EndShopping();
    return true;
  }
  pending_ = o;
  pendingBefore_ = before;
  pendingGun_ = gun;
  return true;
}

bool Bot::LogPurchase() {
  const Offer o = *pending_;
  pending_.reset();
  const auto& hand = *GameMaster::inHandGuns;
  switch (o.item) {
    case Item::gun: {
      const int now = GameController::GunUpgradeLevel(pendingGun_);
      if (now <= pendingBefore_) break;
      Log::InfoF("bot: level ", levelNumber_, ": bought gun ", pendingGun_, " power ", now, " for ", o.price);
      return true;
    }
    case Item::health:
    case Item::capacity: {
      const int now = o.item == Item::health ? GameMaster::healthLevel : GameMaster::capLevel;
      if (now <= pendingBefore_) break;
      Log::InfoF("bot: level ", levelNumber_, ": bought ", o.item == Item::health ? "health " : "capacity ", now,
                 " for ", o.price);
      return true;
    }
    case Item::slot: {
      WindowManager* wm = WindowManager::_instance;
      if (wm && wm->armoryPanel && wm->armoryPanel->holderNumber == 1) return true;
      break;
    }
    case Item::equip:
      if (hand.size() < 2 || hand[1] != pendingGun_) break;
      Log::InfoF("bot: level ", levelNumber_, ": equipped gun ", pendingGun_, " in holder 1");
      return true;
    case Item::close:
      return true;
  }
  Log::InfoF("bot: level ", levelNumber_, ": the tap changed nothing; walking on");
  return false;
}

// --- the car ----------------------------------------------------------------------

void Bot::PlayCar() {
  auto* level = static_cast<CarLevelScript*>(LevelController::_instance->currentLevel.Get());
  CarScript* car = level->currentCar.Get();
  // The car's finger handlers subscribe when it is enabled: a finger before that is lost.
  if (!car || !car->gameObject()->activeInHierarchy() || levelFrames_ < 3) return;
  if (level->fuelAmount <= 0 || car->maxSpeed <= 0) {
    ReleaseCar();
    return;
  }

  Transform* body = car->transform();
  Transform* road = body->parent();
  auto along = [road](const Vector3& p) { return road ? road->InverseTransformPoint(p).z : p.z; };
  const float carAlong = along(car->carPosition ? car->carPosition->position() : body->position());
  EnemyScript* target = nullptr;
  float nearest = kCarSight;
  for (EnemyScript* e : engine_.FindObjectsOfType<EnemyScript>()) {
    if (!e->inRoad || e->IsDead()) continue;
    float ahead = along(e->transform()->position()) - carAlong;
    if (ahead < kCarPassed || ahead > nearest) continue;
    nearest = ahead;
    target = e;
  }
  const float want =
      target ? std::clamp(body->InverseTransformPoint(target->transform()->position()).z, -car->moveAmount, car->moveAmount)
             : car->posToGo.z;

  const float w = float(std::max(Screen::width, 1)), h = float(std::max(Screen::height, 1));
  if (!carDown_) {
    carAt_ = StickAnchor();
    input_->Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, carAt_});
    carDown_ = true;
    return;
  }
  // A drag of (h / w × pixelAmount) pixels moves the target by moveAmount; rightward lowers it.
  const float pixelsPerMetre = (h / w) * car->pixelAmount / std::max(car->moveAmount, 0.01f);
  Vector2 next = carAt_ + Vector2{(car->posToGo.z - want) * pixelsPerMetre, 0};
  if (next.x < w * 0.05f || next.x > w * 0.95f) {
    ReleaseCar();  // at the screen's edge: put it down again next frame
    return;
  }
  if (std::abs(next.x - carAt_.x) < 0.5f) return;
  input_->Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 0, next});
  carAt_ = next;
}

void Bot::ReleaseCar() {
  if (!carDown_) return;
  input_->Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 0, carAt_});
  carDown_ = false;
}

bool Bot::AtGoal(const Vector3& from, const Vector3& to) {
  // Once standing, a push (a hit, a crowd) must be large before walking again.
  float off = glm::distance(Flat(from), Flat(to));
  if (lastFuel_ < 0 ? off >= kArriveRadius : off > kStandSlack) {
    lastFuel_ = -1;
    WalkTo(from, to);
    return false;
  }
  ReleaseStick();
  return true;
}

bool Bot::WalkTo(const Vector3& from, const Vector3& goal) {
  Vector3 d = Flat(goal - from);
  float dist = glm::length(d);
  if (dist < kArriveRadius) {
    stuck_ = 0;
    lastPos_ = from;
    return false;
  }
  const Vector3 to = Shortcut(from, goal);
  if (to != goal) {
    d = Flat(to - from);
    dist = std::max(glm::length(d), 0.01f);
  }
  Vector3 dir = d / dist;
  if (detour_ > 0) {
    detour_ -= dt_;
    dir = detourDir_;
  } else {
    dir = FreeDirection(from, dir);
  }
  // Walls, corners, a crowd: no progress for a while turns the walk aside.
  if ((stuck_ += dt_) >= kStuckCheck) {
    if (glm::distance(Flat(from), Flat(lastPos_)) < kStuckProgress) {
      detour_ = kDetourSeconds;
      detourDir_ = Turn(dir, rng_() % 2 ? 90.f : -90.f);
    }
    stuck_ = 0;
    lastPos_ = from;
  }
  const float travel = Screen::width / 8.f;  // the joystick's full knob travel
  const float m = std::clamp(dist / 1.5f, 0.45f, 1.f);
  Stick(Vector2{dir.x, dir.z} * (m * travel));
  return true;
}

Vector3 Bot::Shortcut(const Vector3& from, const Vector3& to) {
  const Crossing* best = nullptr;
  const float straight = glm::distance(Flat(from), Flat(to));
  Vector3 dir = Flat(to - from) / std::max(straight, 0.01f);
  RaycastHit hit;
  auto onTheWay = [&](const Crossing& c, float& way) {
    if (!c.start || !c.landing || !c.start->gameObject()->activeInHierarchy()) return false;
    const float toStart = glm::distance(Flat(from), Flat(c.start->position()));
    const float fromLanding = glm::distance(Flat(c.landing->position()), Flat(to));
    way = toStart + fromLanding;
    // It must also carry one toward the goal, not back across.
    return toStart < straight && fromLanding < straight - kCrossingGain &&
           fromLanding < glm::distance(Flat(c.start->position()), Flat(to)) - kCrossingGain;
  };
  float way = 0;
  // Once chosen, it is kept while it still lies on the way: the ray flickers along an edge.
  if (taking_ && onTheWay(*taking_, way)) return taking_->start->position();
  const bool blocked = Physics::Raycast(from + Vector3{0, kProbeHeight, 0} + dir * 0.4f, dir, hit, straight) &&
                       !Passable(hit.collider.Get());
  if (blocked) {
    // Not a long way round either: at most half as far again as the straight way.
    float bestWay = straight * 1.5f;
    for (auto& c : crossings_) {
      if (!onTheWay(c, way)) continue;
      if (way < bestWay) {
        bestWay = way;
        best = &c;
      }
    }
  }
  taking_ = best;
  return best ? best->start->position() : to;
}

void Bot::ResetWalk() {
  stuck_ = 0;
  detour_ = 0;
  lastPos_ = {0, 0, 0};
}

Vector3 Bot::FreeDirection(const Vector3& from, Vector3 dir) {
  static constexpr float kAngles[] = {0, 35, -35, 70, -70, 105, -105, 140, -140};
  for (float a : kAngles) {
    Vector3 d = Turn(dir, a);
    Vector3 origin = from + Vector3{0, kProbeHeight, 0} + d * 0.4f;
    RaycastHit hit;
    if (!Physics::Raycast(origin, d, hit, kProbeDistance) || Passable(hit.collider.Get())) return d;
  }
  return dir;
}

// --- fingers ----------------------------------------------------------------------

Vector2 Bot::StickAnchor() const {
  auto& ui = engine_.GetSystem<UiSystem>();
  const float w = float(Screen::width), h = float(Screen::height);
  // The last ones lie above a station's panel, which covers the lower half.
  const Vector2 candidates[] = {{w * 0.5f, h * 0.3f},  {w * 0.5f, h * 0.45f}, {w * 0.3f, h * 0.35f},
                                {w * 0.7f, h * 0.35f}, {w * 0.5f, h * 0.6f},  {w * 0.5f, h * 0.7f}};
  for (auto& c : candidates)
    if (!ui.IsPointerOverUI(c)) return c;
  return candidates[0];
}

void Bot::Stick(const Vector2& offset) {
  if (!stickDown_) {
    anchor_ = StickAnchor();
    input_->Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, anchor_});
    stickDown_ = true;
  }
  input_->Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 0, anchor_ + offset});
}

void Bot::ReleaseStick() {
  if (!stickDown_) return;
  input_->Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 0, anchor_});
  stickDown_ = false;
}

void Bot::Tap(const Vector2& at) {
  input_->Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, at});
  tapUpAt_ = at;
}
