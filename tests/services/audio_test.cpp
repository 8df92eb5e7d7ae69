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
#include "world/CarLevelScript.h"
#include "world/CarScript.h"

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
    // The record and the listener's volume are global, so they are put back for the next test.
    GameMaster::ResetRecord();
    AudioListener::volume(1);
  }
  // Wakes the object after its source has a clip and a volume, because the AudioObject takes the
  // source's volume at creation as the one later plays return to.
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
  // 1.7 lies outside the random range of 0.9 to 1.2 and level_complete isn't in clips, so a play
  // that drew anew would show in either value.
  a->aSource->pitch(1.7f);
  a->aSource->clip(Sound("level_complete"));
  a->aSource->Play();
  ASSERT_TRUE(a->aSource->isPlaying());
  a->StartPlayOnce(true);
  EXPECT_FLOAT_EQ(a->aSource->pitch(), 1.7f);
  EXPECT_EQ(a->aSource->clip()->name, "level_complete");

  a->aSource->Stop();
  // Pitch and clip are drawn at random, so the bounds are tried twenty times. The source is
  // stopped before each try, or StartPlayOnce would leave it alone.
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
  // The 0.9 of the call before doesn't stick: this play returns to the source's own 0.4.
  a->StartPlayWithPitch(1.1f);
  EXPECT_FLOAT_EQ(a->aSource->volume(), 0.4f);
  EXPECT_FLOAT_EQ(a->aSource->pitch(), 1.1f);
  // Starts 0.02 s into the clip after a delay of 441 samples, 10 ms at 44100 per second. A
  // scheduled source already counts as playing.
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
  // Adds 1 for a line that names the clip and 0 otherwise; three plays must give one such line.
  for (auto& l : log.Lines()) lines += l.find("no_such_sound") != std::string::npos;
  EXPECT_EQ(lines, 1) << log.Text();
}

TEST_F(AudioTest, TheSoundSettingSetsTheGlobalVolumeWhenTheSceneStarts) {
  // The setting is read at scene start, so each value gets an engine of its own. Silence comes
  // first, so the second pass also shows that the volume is raised again.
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
  // The bindings are set before the scene's first step, in which the manager starts.
  engine.Step(0.02f);

  AudioManager::Play("zombie_hit");
  EXPECT_TRUE(hit->aSource->isPlaying());
  EXPECT_FALSE(uzi->aSource->isPlaying());
  // The gun's name is joined to the event, so shot with uzi reaches the player bound to shot_uzi.
  AudioManager::Play("shot", GunModel::uzi);
  EXPECT_TRUE(uzi->aSource->isPlaying());

  LogCapture log;
  // Nothing is bound to shot_rpg; the second play must add no line.
  AudioManager::Play("shot_rpg");
  AudioManager::Play("shot_rpg");
  EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
}

TEST_F(AudioTest, EveryButtonClicksWithTheButtonSoundThoseMadeAfterTheStartToo) {
  GameObject* game = engine.CreateGameObject("Game");
  GameObject* audio = engine.CreateGameObject("Audio", game->transform());
  auto* manager = audio->AddComponent<AudioManager>();
  manager->button = Player(audio, "Button", "click");
  auto makeButton = [&](const char* name, Transform* parent) {
    GameObject* go = engine.CreateGameObject(name, parent);
    go->AddComponent<RectTransform>();
    return go->AddComponent<Button>();
  };
  Button* early = makeButton("Panel", game->transform());
  engine.Step(0.02f);
  // Later, and outside the scene's tree, with its listeners cleared.
  Button* late = makeButton("Popup", nullptr);
  // The click sound mustn't hang on an onClick listener, since clearing the list would silence it.
  late->onClick().RemoveAllListeners();
  engine.Step(0.02f);
  AudioSource* click = manager->button->aSource.Get();
  for (Button* b : {early, late}) {
    // Stopped first, so the sound found playing is from this button and not the one before.
    click->Stop();
    ASSERT_FALSE(click->isPlaying());
    ASSERT_TRUE(b->Click());
    EXPECT_TRUE(click->isPlaying()) << b->gameObject()->name;
  }

  // The manager takes its hook with it: later clicks reach nothing freed.
  Destroy(audio);
  // Destroy takes effect in the step, so the click comes after the manager is gone.
  engine.Step(0.02f);
  EXPECT_TRUE(late->Click());
}

TEST_F(AudioTest, TheEngineLoopRunsWhileTheCarDrives) {
  GameObject* audio = engine.CreateGameObject("Audio");
  audio->AddComponent<AudioManager>();
  AudioObject* loop = Player(audio, "Engine", "engine_loop");
  loop->playOn = "engine_loop";
  loop->aSource->loop(true);
  engine.Step(0.02f);
  AudioSource* src = loop->aSource.Get();

  GameObject* level = engine.CreateGameObject("CarLevel");
  // Kept inactive until currentCar and currentIndex are set, because activation starts the car
  // driving.
  level->SetActive(false);
  auto* script = level->AddComponent<CarLevelScript>();
  GameObject* carGo = engine.CreateGameObject("Car", level->transform());
  auto* car = carGo->AddComponent<CarScript>();
  script->currentCar = car;
  script->currentIndex = 100;  // no road to build ahead
  EXPECT_FALSE(src->isPlaying());
  level->SetActive(true);
  EXPECT_TRUE(src->isPlaying()) << "the car starts driving";
  engine.Step(0.02f);

  // Out of fuel the car slows to a stop, and the engine with it.
  script->fuelAmount = 0;
  // Slow enough to stop within a few steps: the car still rolls after one and stands still after
  // five more.
  car->maxSpeed = 0.02f;
  engine.Step(0.02f);
  EXPECT_TRUE(src->isPlaying()) << "still rolling";
  for (int i = 0; i < 5; ++i) engine.Step(0.02f);
  EXPECT_LE(car->maxSpeed, 0);
  EXPECT_FALSE(src->isPlaying());

  // Leaving the level mid-drive stops it too.
  car->maxSpeed = 2;
  // Switching the car off and on starts it driving again, which restarts the loop before the level
  // is destroyed.
  carGo->SetActive(false);
  carGo->SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  Destroy(level);
  engine.Step(0.02f);
  EXPECT_FALSE(src->isPlaying());
}

}  // namespace
