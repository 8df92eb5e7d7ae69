#pragma once
// Transient feedback: floating texts, fuel blobs, the celebration, bursts and
// the bullet tracer pool.
#include <string>
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class ParticleSystem;
class TextMesh;
class Transform;
}  // namespace mf

class ParticleManager : public Singleton<ParticleManager> {
 public:
  static inline ParticleManager* _instance = nullptr;

  mf::TemplateRef fuelObj;
  mf::TemplateRef happyObj;
  mf::Ref<mf::ParticleSystem> healthParticle;
  mf::Ref<mf::ParticleSystem> fireRateParticle;
  std::vector<mf::Ref<mf::GameObject>> bullets;
  mf::TemplateRef textParticlePrefab;
  std::vector<mf::Ref<mf::GameObject>> textPool;
  mf::Color moneyColorTxt{1, 0.85f, 0.2f, 1};
  mf::Color fuelColorTxt{0.3f, 0.8f, 1, 1};

  static constexpr int kTextPoolSize = 15;

  void Start() override;

  void ShowMoneyTextParticle(const std::string& text, const mf::Vector3& position);
  void ShowFuelTextParticle(const std::string& text, const mf::Vector3& position, bool full);
  void SendFuelBetween(const mf::Vector3& start, const mf::Vector3& end);
  void SendBetweenTwoPoint(mf::GameObject* obj, const mf::Vector3& start, const mf::Vector3& end);
  void ShowHappyParticle();
  void PlayFireRateParticle(const mf::Vector3& position);
  void PlayHealthParticle(const mf::Vector3& position);
  void ShootBullet(const mf::Vector3& startPos, const mf::Vector3& endPos, int count);

  int textListIterator() const { return textListIterator_; }

 private:
  void ShowText(const std::string& text, const mf::Color& colour, const mf::Vector3& position);
  int textListIterator_ = 0;
};

// A floating text: each SetText starts it rising and fading from where it
// stands; at the end it hides itself.
class TextParticle : public mf::Behaviour {
 public:
  mf::Ref<mf::TextMesh> txt;  // the 3D text label
  float rise = 1.5f;          // metres risen over its life
  float life = 0.8f;          // seconds shown

  void SetText(const std::string& text, const mf::Color& colour);
};

// A pooled tracer: flies along its forward axis for 0.1 s, then goes back to the pool.
class BulletScript : public mf::Behaviour {
 public:
  mf::Ref<mf::Transform> bullet;  // the visible tracer, a child
  float speed = 50;

  void OnEnable() override;
  void Update() override;
  void DisableBullet();
};

void RegisterParticleManagerTypes();
