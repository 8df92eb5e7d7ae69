// The game scene's interface on the three screen shapes the game is made
// for: the HUD keeps out of the notch and home-indicator bands, clear of the
// advert banner, and its pieces do not cover one another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/app/OffscreenGraphics.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeArea.h"
#include "progress/GameMaster.h"
#include "ui/WindowManager.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.f / 60;
constexpr float kSlack = 0.5f;  // pixels

struct Piece {
  std::string path;
  Rect rect;
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x + kSlack < b.x + b.width && b.x + kSlack < a.x + a.width && a.y + kSlack < b.y + b.height &&
         b.y + kSlack < a.y + a.height;
}

std::string Show(const Piece& p) {
  return p.path + " [" + std::to_string(int(p.rect.x)) + ", " + std::to_string(int(p.rect.y)) + ", " +
         std::to_string(int(p.rect.width)) + " x " + std::to_string(int(p.rect.height)) + "]";
}

class HudLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterPlatformTypes();
    RegisterGameTypes();
    content_ = new ContentLoadResult(ContentDatabase::LoadAll());
  }
  static void TearDownTestSuite() {
    delete content_;
    content_ = nullptr;
  }
  void TearDown() override {
    gfx_.reset();
    engine_.reset();
    if (!data_.empty()) fs::remove_all(data_);
    GameMaster::ResetRecord();
    Screen::width = 540;
    Screen::height = 960;
  }

  // The game scene at `level` with two guns in hand, past its fade-in; drawn
  // offscreen when `draw`.
  void Start(int w, int h, int level, bool draw = false) {
    ASSERT_TRUE(*content_) << content_->error;
    gfx_.reset();
    engine_.reset();
    data_ = fs::temp_directory_path() / ("mf_hud_" + std::to_string(::getpid()));
    fs::remove_all(data_);
    fs::create_directories(data_);
    Application::persistentDataPath = data_.string();
    GameMaster::ResetRecord();
    GameMaster::level = level;
    *GameMaster::inHandGuns = {0, 1, -1};
    Screen::width = w;
    Screen::height = h;
    LogCapture quiet;
    engine_ = std::make_unique<Engine>(EngineConfig{.seed = 3});
    if (draw) {
      gfx_ = OffscreenGraphics::Create(*engine_, w, h);
      ASSERT_NE(gfx_, nullptr) << "no offscreen GL context (SDL_VIDEODRIVER=offscreen)";
    }
    ASSERT_TRUE(engine_->GetSystem<SceneManager>().LoadScene("game"));
    for (int i = 0; i < 150; ++i) engine_->Step(kFrame);
  }

  // The active pieces among `paths`, with their screen rectangles.
  std::vector<Piece> Find(const std::vector<std::string>& paths) {
    std::vector<Piece> out;
    for (const std::string& p : paths) {
      GameObject* go = engine_->Find(p);
      EXPECT_NE(go, nullptr) << p;
      if (!go || !go->activeInHierarchy()) continue;
      out.push_back({p, go->GetComponent<RectTransform>()->GetScreenRect()});
    }
    return out;
  }

  // Every piece inside the safe area, off the banner, and none over another.
  void ExpectClear(const std::vector<Piece>& pieces) {
    const Rect safe = SafeArea::ScreenRect();
    std::vector<Piece> banner = Find({"Game/AdvertCanvas/Banner"});
    ASSERT_EQ(banner.size(), 1u) << "the advert banner is up once the game has started";
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Rect& r = pieces[i].rect;
      EXPECT_GE(r.x, safe.x - kSlack) << Show(pieces[i]);
      EXPECT_GE(r.y, safe.y - kSlack) << Show(pieces[i]) << " reaches into the bottom inset";
      EXPECT_LE(r.x + r.width, safe.x + safe.width + kSlack) << Show(pieces[i]);
      EXPECT_LE(r.y + r.height, safe.y + safe.height + kSlack) << Show(pieces[i]) << " reaches under the notch";
      EXPECT_FALSE(Overlap(r, banner[0].rect)) << Show(pieces[i]) << " lies under " << Show(banner[0]);
      for (size_t j = i + 1; j < pieces.size(); ++j)
        EXPECT_FALSE(Overlap(r, pieces[j].rect)) << Show(pieces[i]) << " covers " << Show(pieces[j]);
    }
  }

  // build/test-artefacts/<name>_<w>x<h>.png, to be looked at.
  void Picture(const std::string& name) {
    const fs::path dir = fs::path(MF_BUILD_DIR) / "test-artefacts";
    fs::create_directories(dir);
    const fs::path png = dir / (name + "_" + std::to_string(Screen::width) + "x" + std::to_string(Screen::height) + ".png");
    EXPECT_TRUE(gfx_ && gfx_->Screenshot(png.string())) << png;
  }

  static inline ContentLoadResult* content_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<OffscreenGraphics> gfx_;
  fs::path data_;
};

const struct ScreenShape {
  int w, h;
  float topInset;  // the default, pixels
} kScreens[] = {{1080, 2340, 105.3f}, {1080, 1920, 0}, {1536, 2048, 0}};

// The village HUD (level 3: a village with a second gun) and the car
// level's (level 2).
TEST_F(HudLayoutTest, HudPiecesKeepToTheSafeAreaAndApart) {
  const std::vector<std::string> village = {
      "Game/Canvas/LevelText",
      "Game/Canvas/Money",
      "Game/Canvas/Village/Fuel",
      "Game/Canvas/InGame/Holders/Holder0",
      "Game/Canvas/InGame/Holders/Holder1",
  };
  const std::vector<std::string> car = {
      "Game/Canvas/LevelText",         "Game/Canvas/Money",           "Game/Canvas/CarPanel/TimeBar",
      "Game/Canvas/CarPanel/FuryBar",  "Game/Canvas/CarPanel/TimeTag", "Game/Canvas/CarPanel/ComboTag",
      "Game/Canvas/CarPanel/Kills",    "Game/Canvas/CarPanel/Hint",
  };
  for (auto s : kScreens) {
    for (int level : {3, 2}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + ", level " + std::to_string(level));
      Start(s.w, s.h, level);
      if (HasFatalFailure()) return;
      EXPECT_NEAR(SafeArea::Insets().top, s.topInset, 0.01f);
      const auto& paths = level == 2 ? car : village;
      std::vector<Piece> pieces = Find(paths);
      EXPECT_EQ(pieces.size(), paths.size()) << "a HUD piece is hidden";
      ExpectClear(pieces);
    }
  }
}

// Each panel that slides in from below, at rest: its parts stay on the
// screen and apart, and clear of the banner. Pictures of each go to
// build/test-artefacts/.
TEST_F(HudLayoutTest, PanelsRestOnTheScreenClearOfTheBanner) {
  using Show = void (WindowManager::*)();
  const struct {
    const char* name;
    Show show;
    std::vector<const char*> parts;
  } panels[] = {
      {"LevelCompletePanel", &WindowManager::ShowLevelCompletePanel,
       {"Title", "KillsCaption", "Kills", "EarningCaption", "Earning", "EarningX3Caption", "EarningX3", "WatchAd",
        "Continue"}},
      {"GunUpgradePanel", &WindowManager::ShowGunUpgradePanel, {"Title", "Bar0", "Bar1"}},
      {"HealthPanel", &WindowManager::ShowHealthPanel, {"Title", "Health", "Capacity"}},
      {"ArmoryPanel", &WindowManager::ShowArmoryPanel, {"Title", "Slots", "Guns", "Close"}},
  };
  for (auto s : kScreens) {
    Start(s.w, s.h, 3, true);
    if (HasFatalFailure()) return;
    for (const auto& p : panels) {
      SCOPED_TRACE(std::string(p.name) + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
      (WindowManager::_instance->*p.show)();
      for (int i = 0; i < 30; ++i) engine_->Step(kFrame);
      std::vector<std::string> paths;
      for (const char* part : p.parts) paths.push_back(std::string("Game/Canvas/") + p.name + "/" + part);
      std::vector<Piece> pieces = Find(paths);
      EXPECT_EQ(pieces.size(), paths.size());
      ExpectClear(pieces);
      Picture(p.name);
      engine_->Find(std::string("Game/Canvas/") + p.name)->SetActive(false);
    }
  }
}

// The new-gun notice of an unlocking level (level 5 unlocks the shotgun)
// sits in the HUD's own rows, beside the fuel chip: on the screen, over no
// other piece and no lower than the fuel chip, so it hides none of the field.
TEST_F(HudLayoutTest, NewGunNoticeSitsInTheHudRows) {
  for (auto s : kScreens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    Start(s.w, s.h, 5);
    if (HasFatalFailure()) return;
    std::vector<Piece> pieces =
        Find({"Game/Canvas/Notif", "Game/Canvas/LevelText", "Game/Canvas/Money", "Game/Canvas/Village/Fuel"});
    ASSERT_EQ(pieces.size(), 4u) << "the notice is up for its first seconds";
    ExpectClear(pieces);
    EXPECT_GE(pieces[0].rect.y, pieces[3].rect.y - kSlack) << Show(pieces[0]) << " reaches below " << Show(pieces[3]);
  }
}

}  // namespace
