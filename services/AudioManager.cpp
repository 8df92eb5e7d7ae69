#include "services/AudioManager.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "progress/GameMaster.h"
#include "services/AudioObject.h"

using namespace mf;

void AudioManager::Start() {
  SetAudioVolume();
  Index();
  clickHook_ = gameObject()->engine().GetSystem<UiSystem>().AddClickHook([this](Button&) {
    if (AudioObject* a = button.Get()) a->StartPlayOnce(false);
  });
}

void AudioManager::OnDestroy() {
  if (clickHook_) gameObject()->engine().GetSystem<UiSystem>().RemoveClickHook(clickHook_);
  Singleton::OnDestroy();
}

void AudioManager::SetAudioVolume() { AudioListener::volume(GameMaster::sfx ? 1.0f : 0.0f); }

void AudioManager::Index() {
  indexed_ = true;
  bound_.clear();
  for (AudioObject* a : gameObject()->GetComponentsInChildren<AudioObject>(true))
    if (!a->playOn.empty()) bound_[a->playOn].push_back(a);
}

const std::vector<Ref<AudioObject>>* AudioManager::Bound(std::string_view event) {
  AudioManager* m = _Instance;
  if (!m) return nullptr;
  if (!m->indexed_) m->Index();
  auto it = m->bound_.find(event);
  if (it != m->bound_.end()) return &it->second;
  if (std::find(m->unbound_.begin(), m->unbound_.end(), event) == m->unbound_.end()) {
    m->unbound_.emplace_back(event);
    Log::WarningF("sound event \"", event, "\" plays nothing: no AudioObject has it as playOn");
  }
  return nullptr;
}

void AudioManager::Play(std::string_view event) {
  if (auto* bound = Bound(event))
    for (auto& a : *bound)
      if (AudioObject* o = a.Get(); o && o->isActiveAndEnabled()) o->PlayAuthored();
}

void AudioManager::Stop(std::string_view event) {
  if (auto* bound = Bound(event))
    for (auto& a : *bound)
      if (AudioObject* o = a.Get()) o->Stop();
}

std::string AudioManager::NameOf(std::type_index type, long long value) {
  if (const auto* names = EnumRegistry::Find(type))
    for (const auto& [n, v] : *names)
      if (v == value) return n;
  return std::to_string(value);
}

void RegisterAudioManagerTypes() {
  RegisterAudioObjectTypes();
  TypeRegistry::Instance().Component<AudioManager>("AudioManager").Field("button", &AudioManager::button);
}
