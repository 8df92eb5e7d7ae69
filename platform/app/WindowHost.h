#pragma once
// The window host: a resizable portrait window (options.screenWidth ×
// screenHeight, 540 × 960 by default; high-DPI aware, F11 toggles
// fullscreen) with a GL ES 3.0 context, SDL input, and the frame loop at
// Application::targetFrameRate (60 when unset) with Application::vSyncCount.
//
//   int code = opt.headless ? RunHeadless(engine, opt) : RunWindow(engine, opt);
//
// Frames run until the window closes, Application::Quit() or options.frames.
// options.fixedDt > 0 steps the engine by that much per frame (the window
// still paces in real time). options.screenshotPath is written after the
// last frame. Without a display it prints one line that points to
// --headless and returns 3 (SDL_VIDEODRIVER=offscreen runs it without one).
#include "platform/app/Host.h"

namespace mf {

int RunWindow(Engine& engine, const HostOptions& options, const FrameHook& afterFrame = {});

}  // namespace mf
