#pragma once
// A sound player for the sound source on its object: each play may pick one
// of several clips and a random pitch, so repeated sounds do not drone.
// Scenes bind plays to game events through AudioManager (`playOn`, `call`)
// or to buttons by method name.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// The play an event triggers.
enum class AudioObjectCall { StartPlay, StartPlayOnce, StartPlayWithPitch };

class AudioObject : public mf::Behaviour {
 public:
  mf::Ref<mf::AudioSource> aSource;
  std::vector<mf::SoundRef> clips;
  bool startOnPlay = false;
  // The game event (AudioManager::Play) that plays this object; "" for none.
  std::string playOn;
  AudioObjectCall call = AudioObjectCall::StartPlayOnce;
  // For StartPlayOnce through an event: vary the pitch.
  bool varPitch = true;

  void Awake() override;
  void Start() override;

  void StartPlay();
  // From `time` seconds into the clip, after `delay` output samples.
  void StartPlay(float time, uint64_t delay);
  // Nothing while the source plays.
  void StartPlayOnce(bool _varPitch);
  void StartPlayWithVolume(float _vol);
  // Pitch 0.9..1.2.
  void StartPlayWithPitch();
  void StartPlayWithPitch(float _pitch);
  void Stop();
  void Pause();
  // One of `clips` at random; an empty list keeps the source's clip.
  void SetClip();
  // The authored `call`.
  void PlayAuthored();

  float StartVolume() const { return startVol; }

 private:
  float startVol = 1;
};

void RegisterAudioObjectTypes();
