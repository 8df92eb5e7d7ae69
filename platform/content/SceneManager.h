#pragma once
// Scenes of the content database, loaded into the engine.
//
// LoadScene replaces the scene at once when called between frames, or at the
// end of the current frame when called from a behaviour (the caller is part of
// the scene being destroyed). LoadSceneAsync builds the new scene's root
// objects a few per frame, inactive, while the old scene keeps running, then
// swaps at once: the old scene's objects are destroyed (DontDestroyOnLoad ones
// kept) and the new ones activated. One load at a time: a request while one is
// in flight is refused with a log line.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace mf {

struct SceneAsset;
struct Template;

struct Scene {
  std::string name;     // "" before the first load
  int buildIndex = -1;  // -1: not in the build index (or no scene)
  bool IsValid() const { return !name.empty(); }
};

// The handle of an asynchronous load. A refused request gives an invalid
// handle: valid() false, isDone() true (there is nothing to wait for), progress() 0.
class AsyncOperation {
 public:
  AsyncOperation() = default;
  // 0..1: one step per root object built, the last step the swap; 1 once done.
  float progress() const { return state_ ? state_->progress : 0.f; }
  bool isDone() const { return !state_ || state_->done; }
  bool valid() const { return state_ != nullptr; }

 private:
  friend class SceneManager;
  struct State {
    float progress = 0;
    bool done = false;
  };
  std::shared_ptr<State> state_;
};

class SceneManager final : public EngineSystem {
 public:
  explicit SceneManager(Engine& engine);
  // The current engine's scene manager.
  static SceneManager& Get();

  // False (with a log line) for an unknown scene or while another load is in flight.
  bool LoadScene(int buildIndex);
  bool LoadScene(std::string_view name);
  AsyncOperation LoadSceneAsync(int buildIndex);
  AsyncOperation LoadSceneAsync(std::string_view name);

  Scene GetActiveScene() const { return active_; }
  int sceneCountInBuildSettings() const;
  bool IsLoading() const { return pending_ != nullptr || swapping_ != nullptr; }

  // Root objects an asynchronous load builds per frame (at least 1).
  int RootsPerFrame() const { return rootsPerFrame_; }
  void RootsPerFrame(int n) { rootsPerFrame_ = n < 1 ? 1 : n; }

  int Priority() const override { return SystemOrder::Scenes; }
  void AfterLateUpdate() override;

  // Runs `fn` before every scene swap, while the old scene still stands (work
  // in flight that must end first, such as a save being written). The token
  // is for RemoveBeforeSwap.
  int AddBeforeSwap(std::function<void()> fn);
  void RemoveBeforeSwap(int token);

 private:
  struct Pending {
    const SceneAsset* scene = nullptr;
    bool async = false;
    size_t next = 0;  // next root to build
    std::vector<Ref<GameObject>> built;
    std::shared_ptr<AsyncOperation::State> op;
  };

  const SceneAsset* Resolve(int buildIndex) const;
  const SceneAsset* Resolve(std::string_view name) const;
  bool Request(const SceneAsset* scene, bool async, std::shared_ptr<AsyncOperation::State> op);
  GameObject* BuildRoot(const Template& t);
  void LoadNow(const SceneAsset& scene);
  void SwapIn(Pending& p);

  Engine& engine_;
  Scene active_;
  std::unique_ptr<Pending> pending_;
  int rootsPerFrame_ = 1;
  // Set while the old scene is destroyed and the new one woken: callbacks
  // then may not start another load.
  const SceneAsset* swapping_ = nullptr;
  std::vector<std::pair<int, std::function<void()>>> beforeSwap_;
  int nextBeforeSwapToken_ = 0;
};

}  // namespace mf
