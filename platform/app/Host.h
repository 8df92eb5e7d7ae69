#pragma once
// Hosts step the engine: the headless host with a fixed (or given) frame time,
// the window host at the target frame rate. Both deliver input through the
// same InputSystem queue.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Engine.h"

namespace mf {

struct HostOptions {
  bool headless = false;
  int frames = -1;          // frames to run; -1: until quit
  float fixedDt = -1;       // seconds per frame; <= 0: measured (window) or 1/60 (headless)
  uint64_t seed = 0;
  std::string dataDir;
  int screenWidth = 540;
  int screenHeight = 960;
  std::string inputFile;    // JSON input timeline
  std::string screenshotPath;
  std::string scene;        // scene to start with ("" = build index 0)
  std::string dumpUiPath;
};

// Called once per frame after Engine::Step (tools, dumps).
using FrameHook = std::function<void(Engine&)>;

// Steps `options.frames` frames of options.fixedDt (1/60 when unset). Returns
// the process exit code.
int RunHeadless(Engine& engine, const HostOptions& options, const FrameHook& afterFrame = {});

}  // namespace mf
