#include "platform/audio/AudioSource.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/audio/AudioTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/MethodRegistry.h"

namespace mf {

namespace {

// [SECTION] the device: one per process, opened on first use ---------------------

struct Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string name;
  std::map<const AudioClip*, std::pair<std::weak_ptr<AudioClip>, ALuint>> buffers;
  float listenerGain = 1;
  bool paused = false;
  // MARROWFELL_RECORD_MIX=FILE while the output is recorded (the wave writer):
  // one line per sound started, "<mix seconds> <clip>", and the game waits for the mix.
  std::FILE* trace = nullptr;
  LPALCGETINTEGER64VSOFT getInteger64 = nullptr;
  std::chrono::steady_clock::time_point opened;

  Device() {
    device = alcOpenDevice(nullptr);
    if (!device) {
      Log::Warning("audio: no sound device could be opened; sounds are silent");
      return;
    }
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
      Log::Warning("audio: the sound device gave no context; sounds are silent");
      if (context) alcDestroyContext(context);
      alcCloseDevice(device);
      device = nullptr;
      context = nullptr;
      return;
    }
    const ALCchar* n = alcGetString(device, ALC_DEVICE_SPECIFIER);
    name = n ? n : "";
    opened = std::chrono::steady_clock::now();
    if (alcIsExtensionPresent(device, "ALC_SOFT_device_clock"))
      getInteger64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    if (const char* path = std::getenv("MARROWFELL_RECORD_MIX"); path && *path) {
      recorder = true;
      trace = std::fopen(path, "w");
      if (!trace) Log::WarningF("audio: cannot write the sound trace ", path);
    }
  }
  // Seconds of output the device has mixed: where a sound starting now lands
  // in a recording of the mix.
  double MixSeconds() const {
    if (getInteger64) {
      ALCint64SOFT ns = 0;
      getInteger64(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
      return double(ns) * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  }
  // A recorder mixes at the pace of the wall clock; a headless game runs far
  // faster. Waiting for the mix keeps the recording on the game's clock, so a
  // sound lands where the game played it and plays out whole.
  bool recorder = false;
  double gameSeconds = 0;
  void KeepUp(float dt) {
    if (!recorder || dt <= 0) return;
    gameSeconds += dt;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (MixSeconds() + 0.02 < gameSeconds && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Trace(const AudioClip& clip) {
    if (!trace) return;
    std::fprintf(trace, "%.4f %s\n", MixSeconds(), clip.name.c_str());
    std::fflush(trace);
  }
  ~Device() {
    if (trace) std::fclose(trace);
    if (!context) return;
    for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.second);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }
  ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end() && !it->second.first.expired()) return it->second.second;
    if (it != buffers.end()) alDeleteBuffers(1, &it->second.second);  // a dead clip's address reused
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, clip->samples.data(), ALsizei(clip->samples.size() * sizeof(int16_t)),
                 AudioClip::kSampleRate);
    buffers[clip.get()] = {clip, b};
    return b;
  }
};

Device& Dev() {
  static Device d;
  return d;
}

bool HasContext() { return Dev().context != nullptr; }

}  // namespace

// [SECTION] listener -----------------------------------------------------------------

float AudioListener::volume() { return Dev().listenerGain; }
void AudioListener::volume(float v) {
  Dev().listenerGain = std::clamp(v, 0.f, 1.f);
  if (HasContext()) alListenerf(AL_GAIN, Dev().listenerGain);
}
bool AudioListener::pause() { return Dev().paused; }
void AudioListener::pause(bool p) { Dev().paused = p; }

bool AudioSystem::HasDevice() { return HasContext(); }
const char* AudioSystem::DeviceName() { return Dev().name.c_str(); }

// [SECTION] source -------------------------------------------------------------------

AudioSource::~AudioSource() {
  if (source_ && HasContext()) alDeleteSources(1, &source_);
}

std::shared_ptr<AudioClip> AudioSource::clip() const {
  if (!clip_ && !clipRef_.empty() && !missing_) {
    clip_ = AudioClips::Find(clipRef_.name);
    missing_ = !clip_;
  }
  return clip_;
}

void AudioSource::clip(std::shared_ptr<AudioClip> c) {
  if (c == clip()) return;
  // A new clip stops the old one; a time set just before still applies.
  if (state_ != State::Stopped) {
    state_ = State::Stopped;
    if (source_ && HasContext()) alSourceStop(source_);
  }
  if (!seekSet_) position_ = 0;
  clip_ = std::move(c);
  clipRef_.name = clip_ ? clip_->name : "";
  missing_ = false;
  if (source_ && HasContext()) alSourcei(source_, AL_BUFFER, 0);
}

void AudioSource::clip(const SoundRef& ref) { clip(ref.empty() ? nullptr : AudioClips::Find(ref.name)); }

void AudioSource::volume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  PushParams();
}
void AudioSource::pitch(float p) {
  pitch_ = std::clamp(p, 0.f, 3.f);
  PushParams();
}
void AudioSource::loop(bool l) {
  loop_ = l;
  PushParams();
}
void AudioSource::mute(bool m) {
  mute_ = m;
  PushParams();
}

bool AudioSource::EnsureSource() {
  if (!HasContext()) return false;
  if (!source_) alGenSources(1, &source_);
  return source_ != 0;
}

void AudioSource::PushParams() {
  if (!source_ || !HasContext()) return;
  alSourcef(source_, AL_GAIN, mute_ ? 0.f : volume_);
  alSourcef(source_, AL_PITCH, std::max(pitch_, 0.001f));  // OpenAL wants a pitch above 0
  alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void AudioSource::Start(float delay) {
  std::shared_ptr<AudioClip> c = clip();
  if (!seekSet_) position_ = 0;
  seekSet_ = false;
  if (!c) {
    state_ = State::Stopped;  // nothing to play
    return;
  }
  if (!registered_ && gameObject()) gameObject()->engine().GetSystem<AudioSystem>().Add(this);
  if (delay > 0) {
    state_ = State::Scheduled;
    delayLeft_ = delay;
    if (source_ && HasContext()) alSourceStop(source_);
    return;
  }
  state_ = State::Playing;
  delayLeft_ = 0;
  if (!EnsureSource()) return;
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, ALint(Dev().BufferFor(c)));
  PushParams();
  alSourcef(source_, AL_SEC_OFFSET, position_);
  alSourcePlay(source_);
  Dev().Trace(*c);
}

void AudioSource::Play() { Start(0); }
void AudioSource::Play(uint64_t delaySamples) { Start(float(double(delaySamples) / AudioClip::kSampleRate)); }
void AudioSource::PlayDelayed(float seconds) { Start(std::max(seconds, 0.f)); }

void AudioSource::Stop() {
  state_ = State::Stopped;
  position_ = 0;
  seekSet_ = false;
  delayLeft_ = 0;
  if (source_ && HasContext()) alSourceStop(source_);
}

void AudioSource::Pause() {
  if (state_ != State::Playing && state_ != State::Scheduled) return;
  state_ = State::Paused;
  if (source_ && HasContext()) alSourcePause(source_);
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  if (delayLeft_ > 0) {
    state_ = State::Scheduled;
    return;
  }
  state_ = State::Playing;
  if (source_ && HasContext()) alSourcePlay(source_);
}

void AudioSource::time(float t) {
  std::shared_ptr<AudioClip> c = clip();
  float len = c ? c->length() : 0;
  position_ = std::clamp(t, 0.f, len);
  if (state_ == State::Playing) {
    if (source_ && HasContext()) alSourcef(source_, AL_SEC_OFFSET, position_);
  } else {
    seekSet_ = true;
  }
}

void AudioSource::Advance(float dt) {
  if (dt <= 0 || AudioListener::pause()) return;
  if (state_ == State::Scheduled) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0) return;
    float late = -delayLeft_;
    seekSet_ = true;  // keep the position chosen at Play
    Start(0);
    dt = late;
  }
  if (state_ != State::Playing) return;
  std::shared_ptr<AudioClip> c = clip();
  float len = c ? c->length() : 0;
  position_ += dt * pitch_;
  if (len <= 0) {
    Stop();
  } else if (loop_) {
    position_ = std::fmod(position_, len);
  } else if (position_ >= len) {
    Stop();
  }
}

AudioSource::DeviceView AudioSource::Device() const {
  DeviceView v;
  if (!source_ || !HasContext()) return v;
  v.hasSource = true;
  ALint st = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &st);
  v.state = st == AL_PLAYING  ? DeviceView::State::Playing
            : st == AL_PAUSED ? DeviceView::State::Paused
            : st == AL_STOPPED ? DeviceView::State::Stopped
                               : DeviceView::State::Initial;
  alGetSourcef(source_, AL_GAIN, &v.gain);
  alGetSourcef(source_, AL_PITCH, &v.pitch);
  alGetSourcef(source_, AL_SEC_OFFSET, &v.offset);
  return v;
}

void AudioSource::Awake() {}

void AudioSource::OnEnable() {
  gameObject()->engine().GetSystem<AudioSystem>().Add(this);
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
  Stop();
  gameObject()->engine().GetSystem<AudioSystem>().Remove(this);
}

void AudioSource::RegisterType() {
  TypeRegistry::Instance()
      .Component<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clipRef_)
      .Field("volume", &AudioSource::volume_)
      .Field("pitch", &AudioSource::pitch_)
      .Field("loop", &AudioSource::loop_)
      .Field("mute", &AudioSource::mute_)
      .Field("playOnAwake", &AudioSource::playOnAwake_);
}

// [SECTION] system ---------------------------------------------------------------------

void AudioSystem::Add(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
  s->registered_ = true;
}

void AudioSystem::Remove(AudioSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
  s->registered_ = false;
}

void AudioSystem::OnComponentDestroyed(Component& c) {
  if (auto* s = dynamic_cast<AudioSource*>(&c)) Remove(s);
}

void AudioSystem::BeginFrame() {
  if (HasContext()) Dev().KeepUp(Time::unscaledDeltaTime);
  // A copy (a source may stop others), kept between frames: no allocation.
  advanceScratch_.assign(sources_.begin(), sources_.end());
  for (AudioSource* s : advanceScratch_) s->Advance(Time::unscaledDeltaTime);
}

void RegisterAudioTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  AudioSource::RegisterType();
  MethodRegistry::RegisterCall<AudioSource>("Play", [](AudioSource& s) { s.Play(); });
  MethodRegistry::RegisterCall<AudioSource>("Stop", [](AudioSource& s) { s.Stop(); });
  Assets::SetLookup("sound", [](std::string_view n) { return AudioClips::Exists(n); });
}

}  // namespace mf
