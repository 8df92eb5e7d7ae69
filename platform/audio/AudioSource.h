#pragma once
// Sound sources and the global volume, on OpenAL Soft. The source's state
// (playing, paused, its position in the clip) is kept on the engine's clock
// (unscaled time), so headless runs are reproducible; OpenAL mirrors it.
// Without a sound device everything works the same, silently.
//
//   Play()           from the start, or from time() when it was set since the last play
//   Play(delay)      after `delay` output samples (44 100 a second)
//   PlayDelayed(s)   after s seconds
//   Stop()           back to the start; Pause()/UnPause() keep the place
//   isPlaying()      true from Play (also while the delay runs) until stopped,
//                    paused or the end of a clip that does not loop
#include <cstdint>
#include <memory>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/audio/AudioClip.h"

namespace mf {

class AudioSystem;

class AudioSource : public Behaviour {
 public:
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip() const;
  void clip(std::shared_ptr<AudioClip> c);
  void clip(const SoundRef& ref);
  float volume() const { return volume_; }
  void volume(float v);
  float pitch() const { return pitch_; }
  void pitch(float p);
  bool loop() const { return loop_; }
  void loop(bool l);
  bool mute() const { return mute_; }
  void mute(bool m);
  bool playOnAwake() const { return playOnAwake_; }
  void playOnAwake(bool p) { playOnAwake_ = p; }

  void Play();
  void Play(uint64_t delaySamples);
  void PlayDelayed(float seconds);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const { return state_ == State::Playing || state_ == State::Scheduled; }
  // Seconds into the clip.
  float time() const { return position_; }
  void time(float t);

  // What OpenAL holds for this source (tests and diagnostics).
  struct DeviceView {
    bool hasSource = false;
    enum class State { Initial, Playing, Paused, Stopped } state = State::Initial;
    float gain = 0, pitch = 0, offset = 0;
  };
  DeviceView Device() const;

  // Advances the clock (the audio system calls this every frame).
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  friend class AudioSystem;
  enum class State { Stopped, Scheduled, Playing, Paused };
  void Start(float delaySeconds);
  void PushParams();
  bool EnsureSource();

  SoundRef clipRef_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = false;

  mutable std::shared_ptr<AudioClip> clip_;
  mutable bool missing_ = false;
  State state_ = State::Stopped;
  float position_ = 0;
  bool seekSet_ = false;
  float delayLeft_ = 0;
  unsigned source_ = 0;  // OpenAL source name (0: none yet)
  bool registered_ = false;
};

// The global volume (0..1), applied on top of every source.
struct AudioListener {
  static float volume();
  static void volume(float v);
  static bool pause();
  static void pause(bool p);
};

class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(Engine& engine) : engine_(engine) {}
  int Priority() const override { return SystemOrder::Audio; }
  void BeginFrame() override;
  void OnComponentDestroyed(Component& c) override;
  void Add(AudioSource* s);
  void Remove(AudioSource* s);
  // Whether a sound device is open (false: sounds are silent).
  static bool HasDevice();
  static const char* DeviceName();

 private:
  Engine& engine_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioSource*> advanceScratch_;
};

}  // namespace mf
