// The game's host: parses the command line, prepares the engine and content,
// and runs it in a window or headless.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <vector>

#include "bot/Bot.h"
#include "game/GameTypes.h"
#include "platform/app/DataFolder.h"
#include "platform/app/Host.h"
#include "platform/app/OffscreenGraphics.h"
#include "platform/app/WindowHost.h"
#include "platform/app/Registration.h"
#include "platform/app/StateHash.h"
#include "platform/app/UiDump.h"
#include "platform/app/WorldDump.h"
#include "platform/content/ContentDatabase.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/InputTimeline.h"
#include "platform/ui/SafeArea.h"

namespace {

bool ParseScreen(const std::string& s, int& w, int& h) {
  std::smatch m;
  static const std::regex re(R"((\d{2,5})[xX](\d{2,5}))");
  if (!std::regex_match(s, m, re)) return false;
  w = std::stoi(m[1]);
  h = std::stoi(m[2]);
  return w >= 16 && h >= 16 && w <= 16384 && h <= 16384;
}

bool ParseSafeArea(const std::string& s, mf::SafeAreaInsets& in) {
  std::smatch m;
  static const std::regex re(R"((\d{1,5}),(\d{1,5}))");
  if (!std::regex_match(s, m, re)) return false;
  in.top = float(std::stoi(m[1]));
  in.bottom = float(std::stoi(m[2]));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  mf::HostOptions opt;
  std::string screen;
  std::string safeArea;
  std::string hashFile;
  std::string assets;
  std::string dumpWorld;
  std::string frameTimesFile;
  bool printHash = false;
  bool bot = false;

  CLI::App app{"Marrowfell: steer, shoot zombies, gather fuel, drive.\n"};
  app.add_flag("--headless", opt.headless, "Run without a window (null renderer)");
  app.add_option("--frames", opt.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  app.add_option("--fixed-dt", opt.fixedDt, "Seconds per frame (fixed-step run)")->check(CLI::PositiveNumber);
  app.add_option("--seed", opt.seed, "Seed of the random generator");
  app.add_option("--data-dir", opt.dataDir, "Folder for save files (default: $MARROWFELL_DATA_DIR or the user's data folder)");
  app.add_option("--screen", screen, "Screen size WxH a headless run pretends to have (default 540x960)");
  app.add_option("--safe-area", safeArea,
                 "Pixels the interface keeps clear at the top and bottom, TOP,BOTTOM (default: from the screen's shape)");
  app.add_option("--input", opt.inputFile, "JSON timeline of input events (see README)")->check(CLI::ExistingFile);
  app.add_option("--screenshot", opt.screenshotPath, "Write a PNG of the last frame");
  app.add_option("--scene", opt.scene, "Scene to start with (default: the first of the build index)");
  app.add_option("--dump-ui", opt.dumpUiPath, "Write the active interface elements as JSON at the end");
  app.add_option("--dump-world", dumpWorld, "Write the active scene objects as JSON at the end");
  app.add_option("--assets", assets, "Content folder (default: the game's assets)")->check(CLI::ExistingDirectory);
  app.add_option("--frame-times", frameTimesFile, "Write \"frame,ms\" lines: the time of each frame's step (headless)")
      ->needs("--headless");
  app.add_flag("--print-hash", printHash, "Print a hash of the final state (determinism checks)");
  app.add_option("--hash-file", hashFile, "Write the final state hash to a file");
  app.add_flag("--bot,--autoplay", bot, "Let a bot play through the touch input");
  CLI11_PARSE(app, argc, argv);

  if (!screen.empty() && !ParseScreen(screen, opt.screenWidth, opt.screenHeight)) {
    std::fprintf(stderr, "--screen: expected WxH in pixels, like 1080x2340; got \"%s\"\n", screen.c_str());
    return 2;
  }

  mf::SafeAreaInsets insets;
  if (!safeArea.empty()) {
    if (!ParseSafeArea(safeArea, insets)) {
      std::fprintf(stderr, "--safe-area: expected TOP,BOTTOM in pixels, like 105,58; got \"%s\"\n", safeArea.c_str());
      return 2;
    }
    mf::SafeArea::Set(insets);
  }

  // Before anything reads an asset: every library reads its folder once.
  if (!assets.empty()) mf::Assets::SetFolder(assets);

  mf::Application::persistentDataPath = mf::ResolveDataFolder(opt.dataDir);
  if (mf::Application::persistentDataPath.empty()) return 2;
  // A second instance on the folder plays without saving (one log line).
  mf::LockDataFolder(mf::Application::persistentDataPath);
  // A file-size limit must fail the write (logged), not kill the game.
  std::signal(SIGXFSZ, SIG_IGN);

  mf::RegisterPlatformTypes();
  RegisterGameTypes();

  // Every template and scene is checked before anything runs. The content
  // outlives the engine: objects built from it may still read it as they go.
  auto content = mf::ContentDatabase::LoadAll();
  if (!content) {
    std::fprintf(stderr, "%s\n", content.error.c_str());
    return 1;
  }
  mf::Engine engine(mf::EngineConfig{.seed = opt.seed});
  mf::InstallUiTimelineLocator();
  auto& scenes = engine.GetSystem<mf::SceneManager>();
  bool loaded = opt.scene.empty() ? scenes.LoadScene(0) : scenes.LoadScene(opt.scene);
  if (!loaded) {
    std::fprintf(stderr, "cannot start the scene \"%s\"\n", opt.scene.empty() ? "#0" : opt.scene.c_str());
    return 1;
  }

  if (!opt.inputFile.empty()) {
    try {
      engine.GetSystem<mf::InputTimeline>().SetEvents(mf::InputTimeline::Load(opt.inputFile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
  }

  if (bot) engine.GetSystem<Bot>();

  int code = 0;
  if (opt.headless) {
    // A screenshot of a headless run draws offscreen; otherwise nothing is drawn at all.
    std::unique_ptr<mf::OffscreenGraphics> gfx;
    if (!opt.screenshotPath.empty()) {
      gfx = mf::OffscreenGraphics::Create(engine, opt.screenWidth, opt.screenHeight);
      if (!gfx) return 1;
    }
    // The time between two hook calls is one Engine::Step.
    std::vector<double> frameMs;
    auto last = std::chrono::steady_clock::now();
    mf::FrameHook timeFrames = [&](mf::Engine&) {
      auto now = std::chrono::steady_clock::now();
      frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = std::chrono::steady_clock::now();
    };
    code = mf::RunHeadless(engine, opt, frameTimesFile.empty() ? mf::FrameHook{} : timeFrames);
    if (!frameTimesFile.empty()) {
      std::ofstream out(frameTimesFile);
      out << "frame,ms\n";
      for (size_t i = 0; i < frameMs.size(); ++i) out << i << ',' << frameMs[i] << '\n';
      if (!out) {
        std::fprintf(stderr, "--frame-times: cannot write %s\n", frameTimesFile.c_str());
        code = code ? code : 1;
      }
    }
    if (gfx && !gfx->Screenshot(opt.screenshotPath)) code = code ? code : 1;
  } else {
    code = mf::RunWindow(engine, opt);
  }

  if (!opt.dumpUiPath.empty() && !mf::DumpUi(engine, opt.dumpUiPath)) code = code ? code : 1;
  if (!dumpWorld.empty() && !mf::DumpWorld(engine, dumpWorld)) code = code ? code : 1;

  uint64_t hash = mf::HashState(engine);
  if (printHash) std::printf("state hash: %s\n", mf::HashToHex(hash).c_str());
  if (!hashFile.empty()) std::ofstream(hashFile) << mf::HashToHex(hash) << "\n";
  return code;
}
