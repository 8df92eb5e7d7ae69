#include "services/AudioObject.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/ui/MethodRegistry.h"

using namespace mf;

namespace {
constexpr float kPitchLow = 0.9f, kPitchHigh = 1.2f;
}

void AudioObject::Awake() {
  aSource = GetComponent<AudioSource>();
  if (aSource) startVol = aSource->volume();
}

void AudioObject::Start() {
  if (startOnPlay) StartPlay();
}

void AudioObject::SetClip() {
  if (clips.empty() || !aSource) return;
  aSource->clip(clips[size_t(Random::Range(0, int(clips.size())))]);
}

void AudioObject::StartPlay() {
  if (!aSource) return;
  aSource->volume(startVol);
  SetClip();
  aSource->Play();
}

void AudioObject::StartPlay(float time, uint64_t delay) {
  if (!aSource) return;
  aSource->volume(startVol);
  // A seek on a playing source moves that play; this one is for the next.
  aSource->Stop();
  aSource->time(time);  // kept across the clip change below
  SetClip();
  aSource->Play(delay);
}

void AudioObject::StartPlayOnce(bool _varPitch) {
  if (!aSource || aSource->isPlaying()) return;
  aSource->pitch(_varPitch ? Random::Range(kPitchLow, kPitchHigh) : 1.0f);
  aSource->volume(startVol);
  SetClip();
  aSource->Play();
}

void AudioObject::StartPlayWithVolume(float _vol) {
  if (!aSource) return;
  aSource->volume(_vol);
  SetClip();
  aSource->Play();
}

void AudioObject::StartPlayWithPitch() { StartPlayWithPitch(Random::Range(kPitchLow, kPitchHigh)); }

void AudioObject::StartPlayWithPitch(float _pitch) {
  if (!aSource) return;
  aSource->volume(startVol);
  aSource->pitch(_pitch);
  SetClip();
  aSource->Play();
}

void AudioObject::Stop() {
  if (aSource) aSource->Stop();
}

void AudioObject::Pause() {
  if (aSource) aSource->Pause();
}

void AudioObject::PlayAuthored() {
  switch (call) {
    case AudioObjectCall::StartPlay:
      StartPlay();
      break;
    case AudioObjectCall::StartPlayOnce:
      StartPlayOnce(varPitch);
      break;
    case AudioObjectCall::StartPlayWithPitch:
      StartPlayWithPitch();
      break;
  }
}

void RegisterAudioObjectTypes() {
  EnumRegistry::Register<AudioObjectCall>({{"StartPlay", AudioObjectCall::StartPlay},
                                           {"StartPlayOnce", AudioObjectCall::StartPlayOnce},
                                           {"StartPlayWithPitch", AudioObjectCall::StartPlayWithPitch}});
  TypeRegistry::Instance()
      .Component<AudioObject>("AudioObject")
      .Field("clips", &AudioObject::clips)
      .Field("startOnPlay", &AudioObject::startOnPlay)
      .Field("playOn", &AudioObject::playOn)
      .Field("call", &AudioObject::call)
      .Field("varPitch", &AudioObject::varPitch);
  MethodRegistry::Register<AudioObject>("StartPlay", static_cast<void (AudioObject::*)()>(&AudioObject::StartPlay));
  MethodRegistry::Register<AudioObject>("StartPlayOnce", &AudioObject::StartPlayOnce);
  MethodRegistry::Register<AudioObject>("StartPlayWithVolume", &AudioObject::StartPlayWithVolume);
  MethodRegistry::Register<AudioObject>("StartPlayWithPitch",
                                        static_cast<void (AudioObject::*)()>(&AudioObject::StartPlayWithPitch));
  MethodRegistry::Register<AudioObject>("Stop", &AudioObject::Stop);
  MethodRegistry::Register<AudioObject>("Pause", &AudioObject::Pause);
}
