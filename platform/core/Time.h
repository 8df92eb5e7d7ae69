#pragma once
// Frame time. Set by the engine at each frame; game code reads it and may set
// timeScale (0 pauses scaled time, fixed steps and tweens) and fixedDeltaTime.
#include <cstdint>
#include <string>

namespace mf {

struct Time {
  static inline float deltaTime = 0;          // scaled, clamped to maximumDeltaTime
  static inline float unscaledDeltaTime = 0;  // clamped, not scaled
  static inline float time = 0;               // scaled seconds since start
  static inline float unscaledTime = 0;
  static inline float realtimeSinceStartup = 0;
  static inline float fixedDeltaTime = 0.02f;
  static inline float fixedTime = 0;
  static inline float timeScale = 1;
  static inline float maximumDeltaTime = 1.f / 3.f;
  static inline uint64_t frameCount = 0;
  static inline bool inFixedTimeStep = false;
  // Sums kept in double so that long sessions don't drift; the floats above are read from them.
  static inline double timeAsDouble = 0, unscaledTimeAsDouble = 0, fixedTimeAsDouble = 0;

  static void Reset() {
    deltaTime = unscaledDeltaTime = time = unscaledTime = realtimeSinceStartup = fixedTime = 0;
    fixedDeltaTime = 0.02f;
    timeScale = 1;
    maximumDeltaTime = 1.f / 3.f;
    frameCount = 0;
    inFixedTimeStep = false;
    timeAsDouble = unscaledTimeAsDouble = fixedTimeAsDouble = 0;
  }
};

struct Application {
  static inline int targetFrameRate = -1;  // -1: the platform default (60)
  static inline int vSyncCount = 1;
  static inline std::string persistentDataPath;
  static inline bool isHeadless = true;
  static inline bool quitRequested = false;
  static void Quit() { quitRequested = true; }
};

}  // namespace mf
