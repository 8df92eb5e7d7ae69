#include "world/CarScript.h"

#include <cmath>

#include "motion/SineRotate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tweens.h"
#include "services/AudioManager.h"
#include "ui/ComboTextScript.h"
#include "ui/WindowManager.h"
#include "world/CarLevelScript.h"
#include "world/CarUIScript.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace {

CarUIScript* Panel() { return WindowManager::_instance ? WindowManager::_instance->carPanel.Get() : nullptr; }

// Rotation blends take factors above 1 as 1.
Quaternion Blend(const Quaternion& from, const Quaternion& to, float k) {
  return glm::normalize(glm::slerp(from, to, math::Clamp01(k)));
}

float ClampAbs(float v, float limit) { return std::clamp(v, -limit, limit); }

}  // namespace

void CarScript::OnEnable() {
  InputSystem& input = Input::System();
  input.OnFingerDown(*this, [this](const Finger& f) {
    if (finger_ != 0 || maxSpeed <= 0) return;
    finger_ = f.id;
    lastFingerPos = f.screenPosition;
  });
  input.OnFingerMove(*this, [this](const Finger& f) {
    if (f.id == finger_ && maxSpeed > 0) Drag(f.screenPosition);
  });
  input.OnFingerUp(*this, [this](const Finger& f) {
    if (f.id == finger_) finger_ = 0;
  });
  finger_ = 0;
  if (maxSpeed > 0) AudioManager::Play("engine_loop");
}

void CarScript::OnDisable() { AudioManager::Stop("engine_loop"); }

void CarScript::Start() {
  posToGo = {0, 0, 0};
  if (auto* c = GetComponent<Collider>()) volumeCenter_ = c->center;
}

void CarScript::Drag(const Vector2& fingerPos) {
  // A drag of (height / width × pixelAmount) pixels moves the target by moveAmount.
  const float w = float(std::max(Screen::width, 1));
  const float h = float(std::max(Screen::height, 1));
  const float g = (fingerPos.x - lastFingerPos.x) / ((h / w) * pixelAmount);
  posToGo.z -= moveAmount * g;
  tmpSteering += 1.5f * g;
  lastFingerPos = fingerPos;
}

void CarScript::Update() {
  if (maxSpeed <= 0) return;
  const float dt = Time::deltaTime;
  CarUIScript* panel = Panel();

  if (grinder && grinder->activeSelf()) {
    grinderTimer -= dt;
    if (grinderTimer <= 0) {
      grinder->SetActive(false);
      grinderTimer = 0;
    }
    if (panel && panel->furyBar) panel->furyBar->fillAmount(grinderTimer / kGrinderSeconds);
  } else if (panel && panel->furyBar) {
    // The bar shows the count itself, so it is full from the first kill.
    panel->furyBar->fillAmount(float(combo));
  }

  comboTimer += dt;
  if (comboTimer > 1 && combo > 0) {
    combo = 0;
    if (panel && panel->comboTxt) panel->comboTxt->FadeOut();
  }

  if (speed < 1) speed += dt;

  // Per frame, not per second: 12 m/s at 60 frames per second.
  Vector3 p = transform()->localPosition();
  p.z += maxSpeed * speed / 10;
  transform()->localPosition(p);

  if (cameraPosition) {
    Vector3 c = cameraPosition->localPosition();
    c.z = ClampAbs(math::Smooth(c.z, posToGo.z, 0.5f * dt), maxCameraPos);
    cameraPosition->localPosition(c);
  }

  for (auto& t : tiers)
    if (t) t->localRotation(t->localRotation() * math::AngleAxis(-300 * speed * dt, {0, 0, 1}));
  for (auto& s : sins)
    if (s) s->amount = speed;

  posToGo.z = ClampAbs(posToGo.z, moveAmount);

  float lag = 0;
  if (carPosition) {
    carPosition->localPosition(math::Smooth(carPosition->localPosition(), posToGo, 4 * dt));
    lag = carPosition->localPosition().z - posToGo.z;
    // The ramming volume is on this object: it rides along with the body.
    if (auto* c = GetComponent<Collider>()) c->center = volumeCenter_ + carPosition->localPosition();
  }
  if (bodyRot)
    bodyRot->localRotation(
        Blend(bodyRot->localRotation(), math::Euler(ClampAbs(maxBodyRot * lag, maxBodyRot), 0, 0), 20 * dt));
  if (cameraRot) {
    const float x = cameraRot->localEulerAngles().x;
    cameraRot->localRotation(
        Blend(cameraRot->localRotation(), math::Euler(x, ClampAbs(maxCamRot * lag, maxCamRot), 0), 5 * dt));
  }
  const Quaternion steer = math::Euler(0, ClampAbs(tmpSteering * maxSteering, maxSteering), 0);
  for (auto& t : frontTiers)
    if (t) t->localRotation(steer);
  if (steeringWheel)
    steeringWheel->localRotation(math::Euler(0, 0, -ClampAbs(tmpSteering * maxSteeringWheel, maxSteeringWheel)));
  tmpSteering = math::Smooth(tmpSteering, 0, 20 * dt);
  if (wholeRot)
    wholeRot->localRotation(
        Blend(wholeRot->localRotation(), math::Euler(0, ClampAbs(maxWholeRot * lag, maxWholeRot), 0), 15 * dt));
}

void CarScript::OnTriggerEnter(Collider& other) {
  GameObject* go = other.gameObject();
  if (go->CompareTag("bump")) {
    if (bumpTrans) {
      Tweens::Kill(bumpTrans.Get());
      bumpTrans->localPosition({0, 0, 0});
      bumpTrans->localRotation(Quaternion(1, 0, 0, 0));
      Tweens::PunchPosition(bumpTrans.Get(), {0, -0.08f, 0}, 0.6f);
      Tweens::PunchRotation(bumpTrans.Get(), {0, 0, -5}, 0.6f);
    }
    if (cameraRot) {
      Tweens::Kill(cameraRot.Get());
      cameraRot->localPosition({0, 0, 0});
      Tweens::PunchPosition(cameraRot.Get(), {0, -0.1f, 0}, 1);
    }
  }
  if (go->CompareTag("enemy")) Rammed(go);
}

void CarScript::Rammed(GameObject* zombie) {
  auto* enemy = zombie->GetComponent<EnemyScript>();
  if (!enemy) return;
  const Vector3 from = carPosition ? carPosition->position() : transform()->position();
  Vector3 dir = zombie->transform()->position() - from;
  const float d = glm::length(dir);
  dir = d < 0.00001f ? Vector3{0, 0, 0} : dir / d;
  enemy->HitByCar(dir, maxSpeed > 0 ? speed / maxSpeed * 10 : 0);

  auto* level = GetComponentInParent<CarLevelScript>();
  if (level && level->fuelAmount <= 0) return;
  combo += 1;
  if (!(grinder && grinder->activeSelf()) && combo >= kGrinderCombo) StartGrinder();
  comboTimer = 0;
  CarUIScript* panel = Panel();
  if (!panel) return;
  if (combo >= 2 && panel->comboTxt) panel->comboTxt->SetText(combo, zombie->transform());
  panel->SetText();
}

void CarScript::StartGrinder() {
  if (grinder) grinder->SetActive(true);
  grinderTimer = kGrinderSeconds;
}

void RegisterCarScriptTypes() {
  TypeRegistry::Instance()
      .Component<CarScript>("CarScript")
      .Field("sins", &CarScript::sins)
      .Field("tiers", &CarScript::tiers)
      .Field("frontTiers", &CarScript::frontTiers)
      .Field("wholeRot", &CarScript::wholeRot)
      .Field("bodyRot", &CarScript::bodyRot)
      .Field("steeringWheel", &CarScript::steeringWheel)
      .Field("carPosition", &CarScript::carPosition)
      .Field("cameraPosition", &CarScript::cameraPosition)
      .Field("cameraRot", &CarScript::cameraRot)
      .Field("bumpTrans", &CarScript::bumpTrans)
      .Field("grinder", &CarScript::grinder)
      .Field("comboTimer", &CarScript::comboTimer)
      .Field("combo", &CarScript::combo)
      .Field("speed", &CarScript::speed)
      .Field("maxSpeed", &CarScript::maxSpeed)
      .Field("moveAmount", &CarScript::moveAmount)
      .Field("pixelAmount", &CarScript::pixelAmount)
      .Field("maxSteering", &CarScript::maxSteering)
      .Field("maxSteeringWheel", &CarScript::maxSteeringWheel)
      .Field("maxWholeRot", &CarScript::maxWholeRot)
      .Field("maxBodyRot", &CarScript::maxBodyRot)
      .Field("maxCamRot", &CarScript::maxCamRot)
      .Field("maxCameraPos", &CarScript::maxCameraPos);
}
