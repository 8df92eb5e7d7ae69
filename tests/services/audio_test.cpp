// Sound players and the scene's sound: which clip and pitch a play takes,
// the sound setting, and game events bound to sounds.
#include <gtest/gtest.h>

#include "game/Enums.h"
#include "game/GameTypes.h"
#include "platform/app/Registration.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "progress/GameMaster.h"
#include "services/AudioManager.h"
#include "services/AudioObject.h"

using namespace mf;

namespace {

SoundRef Sound(const char* name) {
  SoundRef r;
  r.name = name;
  return r;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();
  }
  void TearDown() override {
    GameMaster::ResetRecord();
    AudioListener::volume(1);
  }
  AudioObject* Player(GameObject* parent, const char* name, const char* clip, float volume = 0.5f) {
    GameObject* go = engine.CreateGameObject(name, parent ? parent->transform() : nullptr);
    go->SetActive(false);
    auto* src = go->AddComponent<AudioSource>();
    src->clip(Sound(clip));
    src->volume(volume);
    auto* a = go->AddComponent<AudioObject>();
    go->SetActive(true);
    return a;
  }
  Engine engine;
};

TEST_F(AudioTest, StartPlayOnceLeavesAPlayingSourceAloneAndOtherwiseDrawsPitchAndClip) {
  AudioObject* a = Player(nullptr, "Shot", "hit");
  a->clips = {Sound("coin"), Sound("pop")};
  a->aSource->pitch(1.7f);
  a->aSource->clip(Sound("level_complete"));
  a->aSource->Play();
  ASSERT_TRUE(a->aSource->isPlaying());
  a->StartPlayOnce(true);
  EXPECT_FLOAT_EQ(a->aSource->pitch(), 1.7f);
  EXPECT_EQ(a->aSource->clip()->name, "level_complete");

  a->aSource->Stop();
  for (int i = 0; i < 20; ++i) {
    a->aSource->Stop();
    a->StartPlayOnce(true);
    EXPECT_TRUE(a->aSource->isPlaying());
    EXPECT_GE(a->aSource->pitch(), 0.9f);
    EXPECT_LE(a->aSource->pitch(), 1.2f);
    const std::string n = a->aSource->clip()->name;
    EXPECT_TRUE(n == "coin" || n == "pop") << n;
  }
  a->aSource->Stop();
  a->StartPlayOnce(false);
  EXPECT_FLOAT_EQ(a->aSource->pitch(), 1);
  EXPECT_FLOAT_EQ(a->aSource->volume(), 0.5f) << "the volume the source had at creation";
}

TEST_F(AudioTest, AnEmptyClipListPlaysTheSourcesOwnClipAndVolumesFollowTheCall) {
  AudioObject* a = Player(nullptr, "Click", "click", 0.4f);
  a->StartPlayWithVolume(0.9f);
  EXPECT_EQ(a->aSource->clip()->name, "click");
  EXPECT_FLOAT_EQ(a->aSource->volume(), 0.9f);
  a->StartPlayWithPitch(1.1f);
  EXPECT_FLOAT_EQ(a->aSource->volume(), 0.4f);
  EXPECT_FLOAT_EQ(a->aSource->pitch(), 1.1f);
  a->StartPlay(0.02f, 441);
  EXPECT_TRUE(a->aSource->isPlaying()) << "scheduled 10 ms ahead";
  EXPECT_FLOAT_EQ(a->aSource->time(), 0.02f);
  a->Pause();
  EXPECT_FALSE(a->aSource->isPlaying());
}

TEST_F(AudioTest, AMissingClipIsLoggedOnceAndPlayGoesOn) {
  AudioObject* a = Player(nullptr, "Broken", "click");
  a->clips = {Sound("no_such_sound")};
  LogCapture log;
  for (int i = 0; i < 3; ++i) a->StartPlay();
  engine.Step(0.02f);
  EXPECT_FALSE(a->aSource->isPlaying());
  int lines = 0;
  for (auto& l : log.Lines()) lines += l.find("no_such_sound") != std::string::npos;
  EXPECT_EQ(lines, 1) << log.Text();
}

TEST_F(AudioTest, TheSoundSettingSetsTheGlobalVolumeWhenTheSceneStarts) {
  for (bool sfx : {false, true}) {
    Engine e;
    GameMaster::sfx = sfx;
    e.CreateGameObject("Audio")->AddComponent<AudioManager>();
    e.Step(0.02f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), sfx ? 1 : 0);
  }
}

TEST_F(AudioTest, EventsPlayWhatIsBoundToThemAndAnUnboundEventIsLoggedOnce) {
  GameObject* root = engine.CreateGameObject("Audio");
  root->AddComponent<AudioManager>();
  AudioObject* hit = Player(root, "Hit", "hit");
  hit->playOn = "zombie_hit";
  AudioObject* uzi = Player(root, "Uzi", "gun_shot");
  uzi->playOn = "shot_uzi";
  uzi->call = AudioObjectCall::StartPlayWithPitch;
  engine.Step(0.02f);

  AudioManager::Play("zombie_hit");
  EXPECT_TRUE(hit->aSource->isPlaying());
  EXPECT_FALSE(uzi->aSource->isPlaying());
  AudioManager::Play("shot", GunModel::uzi);
  EXPECT_TRUE(uzi->aSource->isPlaying());

  LogCapture log;
  AudioManager::Play("shot_rpg");
  AudioManager::Play("shot_rpg");
  EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
}

TEST_F(AudioTest, EveryButtonOfTheSceneClicksWithTheButtonSound) {
  GameObject* game = engine.CreateGameObject("Game");
  GameObject* audio = engine.CreateGameObject("Audio", game->transform());
  auto* manager = audio->AddComponent<AudioManager>();
  manager->button = Player(audio, "Button", "click");
  GameObject* panel = engine.CreateGameObject("Panel", game->transform());
  panel->AddComponent<RectTransform>();
  auto* b = panel->AddComponent<Button>();
  engine.Step(0.02f);
  ASSERT_FALSE(manager->button->aSource->isPlaying());
  b->Click();
  EXPECT_TRUE(manager->button->aSource->isPlaying());
}

}  // namespace
