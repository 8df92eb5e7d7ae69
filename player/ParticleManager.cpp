/*
 * Shows short-lived effects, reusing objects where they are frequent. Floating texts come from a
 * pool that Start fills and ShowText hands out in turn, while tracers come from an authored list
 * in which an inactive object counts as free. TextParticle and BulletScript switch their own
 * objects off when done, and for tracers that is what returns them. Fuel blobs are created for
 * each flight and destroyed at its end.
 */
#include "player/ParticleManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"

using namespace mf;

// --- ParticleManager ---------------------------------------------------------------

void ParticleManager::Start() {
  if (!textParticlePrefab) {
    Log::Error("ParticleManager: textParticlePrefab is not set; floating texts are off");
    return;
  }
  // Entries are created far from the origin and then hidden until ShowText places them. If one
  // cannot be created, the pool simply stays shorter, because ShowText goes by its actual size.
  for (int i = 0; i < kTextPoolSize; ++i) {
    GameObject* text = Instantiate(textParticlePrefab, Vector3(1000), Quaternion(1, 0, 0, 0));
    if (!text) return;  // the content error is logged
    text->transform()->SetParent(transform(), true);
    textPool.emplace_back(text);
    text->SetActive(false);
  }
}

void ParticleManager::ShowMoneyTextParticle(const std::string& text, const Vector3& position) {
  ShowText(text, moneyColorTxt, position);
}

void ParticleManager::ShowFuelTextParticle(const std::string& text, const Vector3& position, bool full) {
  ShowText(text, full ? Color::White() : fuelColorTxt, position);
}

// The entries are used in turn and never hidden here: a burst of more texts
// than the pool holds takes over the oldest ones.
void ParticleManager::ShowText(const std::string& text, const Color& colour, const Vector3& position) {
  if (textPool.empty()) return;
  if (textListIterator_ >= static_cast<int>(textPool.size())) textListIterator_ = 0;
  GameObject* entry = textPool[static_cast<size_t>(textListIterator_)].Get();
  // Advances before the entry is checked, so a destroyed entry costs one text and the next call
  // moves on. With 15 entries, index 14 is followed by 0.
  textListIterator_ = (textListIterator_ + 1) % static_cast<int>(textPool.size());
  if (!entry) return;
  entry->SetActive(true);
  // Placed before SetText: the text starts rising from where it stands.
  entry->transform()->position(position);
  if (auto* particle = entry->GetComponentInChildren<TextParticle>(true)) particle->SetText(text, colour);
}

void ParticleManager::SendFuelBetween(const Vector3& start, const Vector3& end) {
  if (!fuelObj) {
    Log::Error("ParticleManager: fuelObj is not set");
    return;
  }
  GameObject* blob = Instantiate(fuelObj, start, Quaternion(1, 0, 0, 0));
  if (blob) SendBetweenTwoPoint(blob, start, end);
}

// Takes over obj: it is destroyed when the path ends, so callers must not pass something they want
// to keep. From (0,0,0) to (4,0,0) the control point is (2,1,0) and the arc peaks at height 0.5.
void ParticleManager::SendBetweenTwoPoint(GameObject* obj, const Vector3& start, const Vector3& end) {
  if (!obj) return;
  Transform* t = obj->transform();
  Tweens::Kill(t);
  // Control point 1 above the middle: the arc peaks half of that above the line.
  Vector3 control = (start + end) * 0.5f + Vector3(0, 1, 0);
  // The completion runs 0.3 s later, when the object may already be gone; the Ref is checked then,
  // where a raw pointer would dangle.
  Ref<GameObject> ref(obj);
  Tweens::Path(t, {start, control, end}, 0.3f).Ease(Ease::InOutSine).OnComplete([ref] {
    if (GameObject* o = ref.Get()) Destroy(o);
  });
  Tweens::Scale(t, Vector3(0.5f), 0.3f).Ease(Ease::InOutSine);
}

void ParticleManager::ShowHappyParticle() {
  if (!happyObj) {
    Log::Error("ParticleManager: happyObj is not set");
    return;
  }
  Camera* cam = Camera::main();
  if (!cam) {
    Log::Warning("ParticleManager: no main camera to show the celebration in front of");
    return;
  }
  GameObject* happy = Instantiate(happyObj, cam->transform());
  if (!happy) return;
  // Drops any offset the template's root carries, so the effect sits exactly on the camera and
  // moves with it.
  happy->transform()->localPosition(Vector3(0));
  happy->transform()->localRotation(Quaternion(1, 0, 0, 0));
}

namespace {
void PlayAt(ParticleSystem* effect, const Vector3& position) {
  if (!effect) return;
  effect->transform()->position(position);
  effect->Play(true);  // restarts a burst that is still running
}
}  // namespace

void ParticleManager::PlayFireRateParticle(const Vector3& position) { PlayAt(fireRateParticle.Get(), position); }

void ParticleManager::PlayHealthParticle(const Vector3& position) { PlayAt(healthParticle.Get(), position); }

// Launches at most count tracers, and fewer when not enough are inactive. endPos only gives the
// direction: at the default speed of 50 a tracer covers about 5 m in its 0.1 s, however far the
// target is.
void ParticleManager::ShootBullet(const Vector3& startPos, const Vector3& endPos, int count) {
  int launched = 0;
  for (auto& ref : bullets) {
    if (launched >= count) break;
    GameObject* b = ref.Get();
    if (!b || b->activeSelf()) continue;
    Transform* t = b->transform();
    t->position(startPos);
    t->LookAt(endPos);
    Vector3 e = t->eulerAngles();
    // Pitch and yaw each stray by up to 15 degrees, so tracers of one shot fan out.
    e.x += Random::Range(-15.f, 15.f);
    t->eulerAngles(e);
    e = t->eulerAngles();
    e.y += Random::Range(-15.f, 15.f);
    t->eulerAngles(e);
    // Activated only once placed and turned, because enabling it starts the flight and its timer
    // in BulletScript::OnEnable.
    b->SetActive(true);
    ++launched;
  }
}

// --- TextParticle ------------------------------------------------------------------

void TextParticle::SetText(const std::string& text, const Color& colour) {
  TextMesh* label = txt.Get();
  if (label) {
    // Also restores the alpha that an earlier fade took away.
    label->color(colour);
    label->text(text);
  }
  // Each text restarts the animation, also on an entry that is still showing.
  Transform* t = transform();
  // Without this an earlier rise would run on beside the new one, and its completion would hide
  // the entry too soon.
  Tweens::Kill(t);
  Ref<GameObject> self(gameObject());
  Tweens::Move(t, t->position() + Vector3(0, rise, 0), life).Ease(Ease::OutSine).OnComplete([self] {
    if (GameObject* o = self.Get()) o->SetActive(false);
  });
  if (label) {
    // The fade is keyed to the label, not the transform, so it needs a kill of its own. InSine
    // starts slowly, which keeps the text readable for the first part of its life.
    Tweens::Kill(label);
    Color clear{colour.r, colour.g, colour.b, 0};
    Tweens::Colour(label, [label] { return label->color(); }, [label](Color c) { label->color(c); }, clear, life)
        .Ease(Ease::InSine);
  }
}

// --- BulletScript ------------------------------------------------------------------

void BulletScript::OnEnable() {
  if (Transform* b = bullet.Get()) b->localPosition(Vector3(0));
  // A bullet hidden and relaunched early must not be cut short by the old call.
  CancelInvoke();
  Invoke([this] { DisableBullet(); }, 0.1f);
}

void BulletScript::Update() {
  if (Transform* b = bullet.Get()) {
    Vector3 p = b->localPosition();
    // Only the child moves, along the parent's forward axis; the parent stays at the muzzle with
    // the aim ShootBullet gave it.
    p.z += speed * Time::deltaTime;
    b->localPosition(p);
  }
}

// Deactivating is what makes the tracer available to ShootBullet again.
void BulletScript::DisableBullet() {
  gameObject()->SetActive(false);
  if (Transform* b = bullet.Get()) b->localPosition(Vector3(0));
}

// --- registration ------------------------------------------------------------------

void RegisterParticleManagerTypes() {
  auto& reg = TypeRegistry::Instance();
  // textPool is not registered, since Start fills it.
  reg.Component<ParticleManager>("ParticleManager")
      .Field("fuelObj", &ParticleManager::fuelObj)
      .Field("happyObj", &ParticleManager::happyObj)
      .Field("healthParticle", &ParticleManager::healthParticle)
      .Field("fireRateParticle", &ParticleManager::fireRateParticle)
      .Field("bullets", &ParticleManager::bullets)
      .Field("textParticlePrefab", &ParticleManager::textParticlePrefab)
      .Field("moneyColorTxt", &ParticleManager::moneyColorTxt)
      .Field("fuelColorTxt", &ParticleManager::fuelColorTxt);
  reg.Component<TextParticle>("TextParticle")
      .Field("txt", &TextParticle::txt)
      .Field("rise", &TextParticle::rise)
      .Field("life", &TextParticle::life);
  reg.Component<BulletScript>("BulletScript")
      .Field("bullet", &BulletScript::bullet)
      .Field("speed", &BulletScript::speed);
}
