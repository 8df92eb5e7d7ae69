#include <gtest/gtest.h>

#include <AL/al.h>

#include <filesystem>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

using namespace mf;

namespace {

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAudioTypes();
    ASSERT_TRUE(AudioSystem::HasDevice()) << "no OpenAL device (tests run with ALSOFT_DRIVERS=null)";
    source = engine.CreateGameObject("Speaker")->AddComponent<AudioSource>();
  }
  void TearDown() override { AudioListener::volume(1); }
  void Run(float seconds, float dt = 0.02f) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) engine.Step(dt);
  }
  Engine engine;
  AudioSource* source = nullptr;
};

using DeviceState = AudioSource::DeviceView::State;

}  // namespace

// Every sound of the game synthesises: not silent, not clipped, and starting
// and ending at rest (no clicks).
TEST(AudioClipTest, AssetSoundsSynthesise) {
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(std::string(MF_ASSETS_DIR) + "/sounds")) {
    std::string name = e.path().stem().string();
    SCOPED_TRACE(name);
    auto clip = AudioClips::Find(name);
    ASSERT_NE(clip, nullptr);
    ASSERT_GT(clip->samples.size(), 1000u);
    int peak = 0;
    for (int16_t s : clip->samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000);
    EXPECT_EQ(clip->samples.front(), 0);
    EXPECT_EQ(clip->samples.back(), 0);
    ++count;
  }
  EXPECT_GE(count, 5);
  EXPECT_TRUE(AudioClips::Find("engine_loop")->loopHint);
}

TEST(AudioClipTest, BadDefinitionsSayWhy) {
  struct Case {
    const char* json;
    const char* reason;
  };
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"layers": [{"wave": "sine"}]})", "\"duration\" is missing"},
      {R"({"duration": 1, "layers": []})", "non-empty list"},
      {R"({"duration": 1, "layers": [{"wave": "wobble"}]})", "unknown wave \"wobble\""},
      {R"({"duration": 1, "layers": [{"frequency": -5}]})", "layers/0: \"frequency\" must lie in"},
      {R"({"duration": 1, "layers": [{"pitch": 2}]})", "unknown key \"pitch\""},
      {R"({"duration": 1, "tempo": 3, "layers": [{}]})", "unknown key \"tempo\""},
  };
  for (const Case& c : cases) {
    try {
      AudioClips::Synthesise("bad", c.json);
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Volume, pitch, play, pause, stop and the global volume reach OpenAL (the
// null device) as the source reports them.
TEST_F(AudioTest, StateVolumeAndPitchOnTheDevice) {
  source->clip(AudioClips::Find("engine_loop"));
  source->loop(true);
  source->volume(0.4f);
  source->pitch(1.5f);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  auto d = source->Device();
  ASSERT_TRUE(d.hasSource);
  EXPECT_EQ(d.state, DeviceState::Playing);
  EXPECT_FLOAT_EQ(d.gain, 0.4f);
  EXPECT_FLOAT_EQ(d.pitch, 1.5f);

  source->volume(2.f);  // clamped
  source->pitch(0.8f);
  d = source->Device();
  EXPECT_FLOAT_EQ(d.gain, 1.f);
  EXPECT_FLOAT_EQ(d.pitch, 0.8f);
  source->mute(true);
  EXPECT_FLOAT_EQ(source->Device().gain, 0.f);
  source->mute(false);

  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->Device().state, DeviceState::Paused);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->Device().state, DeviceState::Playing);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->Device().state, DeviceState::Stopped);
  EXPECT_EQ(source->time(), 0.f);

  AudioListener::volume(0.25f);
  ALfloat g = 0;
  alGetListenerf(AL_GAIN, &g);
  EXPECT_FLOAT_EQ(g, 0.25f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
}

// The clock is the engine's: a clip ends after its length divided by the
// pitch, a delay in output samples postpones the start, a time set before
// playing is where it starts.
TEST_F(AudioTest, PlaybackFollowsTheEngineClock) {
  auto clip = AudioClips::Find("hit");  // 0.15 s
  source->clip(clip);
  source->pitch(2);
  source->Play();
  Run(0.06f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.12f, 1e-4);
  Run(0.02f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->Device().state, DeviceState::Stopped);

  source->pitch(1);
  source->Play(uint64_t(AudioClip::kSampleRate) / 10);  // 0.1 s later
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NE(source->Device().state, DeviceState::Playing);
  Run(0.08f);
  EXPECT_NE(source->Device().state, DeviceState::Playing);
  Run(0.04f);
  EXPECT_EQ(source->Device().state, DeviceState::Playing);
  EXPECT_NEAR(source->time(), 0.02f, 1e-4);

  source->Stop();
  source->clip(AudioClips::Find("engine_loop"));
  source->time(0.5f);
  source->Play();
  EXPECT_FLOAT_EQ(source->time(), 0.5f);
  EXPECT_GE(source->Device().offset, 0.45f);
  source->Stop();
  source->Play();  // a time is used once
  EXPECT_FLOAT_EQ(source->time(), 0.f);

  // Looping wraps; deactivating the object stops the sound.
  source->loop(true);
  Run(1.5f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.5f, 0.03f);
  source->gameObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->Device().state, DeviceState::Stopped);
}
