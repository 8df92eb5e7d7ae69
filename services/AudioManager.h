#pragma once
// The scene's sound: applies the player's sound setting to the global volume
// and plays the AudioObjects below it that the scene binds to game events
// (`playOn`). Game code raises an event by name, e.g. Play("zombie_hit");
// which sound answers, and how, is authored.
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

class AudioObject;

class AudioManager : public Singleton<AudioManager> {
 public:
  static inline AudioManager* _Instance = nullptr;
  // Played on every button click of the scene, buttons made later included.
  mf::Ref<AudioObject> button;

  void Start() override;
  void OnDestroy() override;
  // Global volume 1 with `sfx` on, else 0.
  void SetAudioVolume();

  // Plays what is bound to `event`; nothing without a manager. An event
  // nothing is bound to is logged once.
  static void Play(std::string_view event);
  // Stops what is bound to `event` (a loop such as the car's engine).
  static void Stop(std::string_view event);
  // `prefix` + "_" + the value's content name (Play("shot", GunModel::uzi) → "shot_uzi").
  template <class E>
  static void Play(std::string_view prefix, E value) {
    Play(std::string(prefix) + "_" + NameOf(typeid(E), static_cast<long long>(value)));
  }

 private:
  static std::string NameOf(std::type_index type, long long value);
  void Index();
  // What is bound to `event`, logging an unbound one once; null without a manager.
  static const std::vector<mf::Ref<AudioObject>>* Bound(std::string_view event);
  bool indexed_ = false;
  int clickHook_ = 0;
  std::map<std::string, std::vector<mf::Ref<AudioObject>>, std::less<>> bound_;
  std::vector<std::string> unbound_;
};

void RegisterAudioManagerTypes();
