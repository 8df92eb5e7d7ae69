#include "platform/content/SceneManager.h"

#include <unordered_set>

#include "platform/content/ContentDatabase.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace mf {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager& SceneManager::Get() { return Engine::Get().GetSystem<SceneManager>(); }

int SceneManager::sceneCountInBuildSettings() const {
  const ContentDatabase* content = ContentDatabase::Current();
  return content ? content->sceneCountInBuildSettings() : 0;
}

// [SECTION] requests

const SceneAsset* SceneManager::Resolve(int buildIndex) const {
  const ContentDatabase* content = ContentDatabase::Current();
  if (!content) {
    Log::Error("LoadScene: no content is loaded");
    return nullptr;
  }
  const SceneAsset* scene = content->SceneAt(buildIndex);
  if (!scene) {
    const std::string& index = content->BuildIndexFile();
    if (index.empty()) Log::ErrorF("LoadScene: no scene with build index ", buildIndex, " (the content has no scenes/index.json)");
    else Log::ErrorF("LoadScene: no scene with build index ", buildIndex, " (", index, " lists ", content->sceneCountInBuildSettings(), ")");
  }
  return scene;
}

const SceneAsset* SceneManager::Resolve(std::string_view name) const {
  const ContentDatabase* content = ContentDatabase::Current();
  if (!content) {
    Log::Error("LoadScene: no content is loaded");
    return nullptr;
  }
  const SceneAsset* scene = content->FindScene(name);
  if (!scene) Log::ErrorF("LoadScene: no scene named \"", name, "\"");
  return scene;
}

bool SceneManager::LoadScene(int buildIndex) {
  const SceneAsset* scene = Resolve(buildIndex);
  return scene && Request(scene, false, nullptr);
}

bool SceneManager::LoadScene(std::string_view name) {
  const SceneAsset* scene = Resolve(name);
  return scene && Request(scene, false, nullptr);
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex) {
  AsyncOperation op;
  if (const SceneAsset* scene = Resolve(buildIndex)) {
    auto state = std::make_shared<AsyncOperation::State>();
    if (Request(scene, true, state)) op.state_ = state;
  }
  return op;
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name) {
  AsyncOperation op;
  if (const SceneAsset* scene = Resolve(name)) {
    auto state = std::make_shared<AsyncOperation::State>();
    if (Request(scene, true, state)) op.state_ = state;
  }
  return op;
}

bool SceneManager::Request(const SceneAsset* scene, bool async, std::shared_ptr<AsyncOperation::State> op) {
  if (pending_ || swapping_) {
    const SceneAsset* loading = pending_ ? pending_->scene : swapping_;
    Log::WarningF("LoadScene: \"", scene->name, "\" refused: \"", loading->name, "\" is still loading");
    return false;
  }
  // Between frames nothing is running that the unload could pull from under it.
  if (!async && !engine_.InFrame()) {
    LoadNow(*scene);
    return true;
  }
  pending_ = std::make_unique<Pending>();
  pending_->scene = scene;
  pending_->async = async;
  pending_->op = std::move(op);
  return true;
}

// [SECTION] loading

GameObject* SceneManager::BuildRoot(const Template& t) {
  try {
    return BuildTemplateTree(engine_, t, nullptr);
  } catch (const ContentError& e) {
    // Start-up validation checked it; a lookup that changed since can still fail.
    Log::ErrorF(t.file, ": ", e.path(), ": ", e.reason());
    return nullptr;
  }
}

int SceneManager::AddBeforeSwap(std::function<void()> fn) {
  beforeSwap_.emplace_back(++nextBeforeSwapToken_, std::move(fn));
  return nextBeforeSwapToken_;
}

void SceneManager::RemoveBeforeSwap(int token) {
  std::erase_if(beforeSwap_, [token](const auto& entry) { return entry.first == token; });
}

void SceneManager::LoadNow(const SceneAsset& scene) {
  for (auto& [token, fn] : beforeSwap_) fn();
  swapping_ = &scene;
  engine_.UnloadSceneObjects();
  Pending p;
  p.scene = &scene;
  for (const Template* t : scene.roots)
    if (GameObject* go = BuildRoot(*t)) p.built.emplace_back(go);
  SwapIn(p);
}

void SceneManager::SwapIn(Pending& p) {
  swapping_ = p.scene;
  std::unordered_set<const GameObject*> fresh;
  for (auto& r : p.built)
    if (GameObject* go = r.Get()) fresh.insert(go);
  std::vector<Ref<GameObject>> old;
  for (GameObject* root : engine_.RootObjects())
    if (!root->IsDontDestroyOnLoad() && !fresh.count(root)) old.emplace_back(root);
  for (auto& r : old)
    if (GameObject* go = r.Get()) engine_.DestroyImmediate(go);

  // Set first: the new scene's Awake sees itself as the active scene.
  active_ = {p.scene->name, p.scene->buildIndex};
  for (auto& r : p.built) {
    if (GameObject* go = r.Get()) engine_.ActivateTree(go);
    else Log::WarningF("LoadScene: a root object of \"", p.scene->name, "\" was destroyed before the scene started");
  }
  if (p.op) {
    p.op->progress = 1;
    p.op->done = true;
  }
  swapping_ = nullptr;
}

void SceneManager::AfterLateUpdate() {
  if (!pending_) return;
  if (!pending_->async) {
    const SceneAsset* scene = pending_->scene;
    pending_.reset();
    LoadNow(*scene);
    return;
  }
  Pending& p = *pending_;
  const size_t total = p.scene->roots.size();
  if (p.next < total) {
    for (int k = 0; k < rootsPerFrame_ && p.next < total; ++k)
      if (GameObject* go = BuildRoot(*p.scene->roots[p.next++])) p.built.emplace_back(go);
    p.op->progress = static_cast<float>(p.next) / static_cast<float>(total + 1);
    return;
  }
  std::unique_ptr<Pending> done = std::move(pending_);
  for (auto& [token, fn] : beforeSwap_) fn();
  SwapIn(*done);
}

}  // namespace mf
