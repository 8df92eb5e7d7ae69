#pragma once
// Timed crates and trapped helpers: they open once the character has stood
// beside them for `startOpenTimer` seconds in total (a ring fills, a label
// counts down), calling zombies halfway and every 15 s after. An opened one
// is kept in the record's `openPos` and shows opened when the level resumes.
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/render/Renderer.h"  // complete types for the field table below

namespace mf {
class Animator;
class GameObject;
class MeshRenderer;
class NavMeshAgent;
class TextMesh;
class Transform;
}  // namespace mf

class TimedOpening : public mf::Behaviour {
 public:
  static constexpr float kCallEvery = 15;  // seconds of standing inside
  static constexpr int kSpill = 13;        // collectibles an opening spills

  // Authored.
  int crateNumber = 0;
  float startOpenTimer = 30;  // seconds
  mf::Ref<mf::GameObject> timerHolder;
  mf::Ref<mf::GameObject> circleHolder;
  mf::Ref<mf::TextMesh> timerTxt;
  mf::Ref<mf::MeshRenderer> mat;
  std::vector<mf::TemplateRef> collectibles;

  float callTimer = 0;  // seconds
  float openTimer = 0;  // seconds
  bool isOpen = false;

  void Start() override;
  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerStay(mf::Collider& other) override;
  virtual void OnOpen(bool _withReward) = 0;
  void OpenChest(bool _withReward);

  // "29<size=60%>.5 s": the tenths drawn smaller.
  static std::string CountdownText(float seconds, const char* suffix);

 protected:
  void Spill();
  void SetText(const char* suffix);
};

class ChestScript : public TimedOpening {
 public:
  mf::Ref<mf::Transform> door;  // the lid
  void OnOpen(bool _withReward) override;
};

void RegisterChestTypes();

// The authored fields both kinds share, for their registrations.
template <class T>
mf::TypeRegistry::Builder<T>& TimedOpeningFields(mf::TypeRegistry::Builder<T>& b) {
  return b.Field("crateNumber", static_cast<int T::*>(&TimedOpening::crateNumber))
      .Field("startOpenTimer", static_cast<float T::*>(&TimedOpening::startOpenTimer))
      .Field("timerHolder", static_cast<mf::Ref<mf::GameObject> T::*>(&TimedOpening::timerHolder))
      .Field("circleHolder", static_cast<mf::Ref<mf::GameObject> T::*>(&TimedOpening::circleHolder))
      .Field("timerTxt", static_cast<mf::Ref<mf::TextMesh> T::*>(&TimedOpening::timerTxt))
      .Field("mat", static_cast<mf::Ref<mf::MeshRenderer> T::*>(&TimedOpening::mat))
      .Field("collectibles", static_cast<std::vector<mf::TemplateRef> T::*>(&TimedOpening::collectibles));
}

