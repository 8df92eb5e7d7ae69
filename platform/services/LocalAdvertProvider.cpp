/*
 * Plays house adverts by simulating an advert SDK on its own clock. Initialize, Load and a refused
 * Show put an answer in pending_, and Update delivers it once clock_ has reached its due time. An
 * accepted Show opens the panel and sets showing_, which marks that an advert is on screen; Update
 * then runs the countdown and reveals the buttons, and Skip or Close ends the show through Finish.
 * A load must have been answered with a fill before Show accepts its placement. The panel and the
 * banner are built on first use and then reused.
 */
#include "platform/services/LocalAdvertProvider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace mf {

namespace {

const std::vector<std::string> kDefaultHouseAds = {
    "New guns wait in the armory!\nUnlock the minigun and the rocket launcher as you go.",
    "Guard the crates!\nThirteen rewards burst out of every one.",
    "Upgrade your gun at the station:\nmore power, faster kills.",
};

RectTransform* Place(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 pos,
                    Vector2 size) {
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin(anchorMin);
  rt->anchorMax(anchorMax);
  rt->pivot(pivot);
  rt->anchoredPosition(pos);
  rt->sizeDelta(size);
  return rt;
}

Image* Panel(GameObject* go, const Color& c) {
  auto* img = go->AddComponent<Image>();
  img->color(c);
  img->sprite(SpriteLibrary::Find("panel"));
  img->type(ImageType::Sliced);
  return img;
}

Text* Label(GameObject* go, const std::string& s, float size, TextAnchor a = TextAnchor::MiddleCenter) {
  auto* t = go->AddComponent<Text>();
  t->text(s);
  t->fontSize(size);
  t->alignment(a);
  t->raycastTarget(false);
  return t;
}

// A child that fills its parent.
Text* FillLabel(Engine& e, GameObject* parent, const std::string& s, float size) {
  GameObject* go = e.CreateGameObject("Label", parent->transform());
  Place(go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  return Label(go, s, size);
}

}  // namespace

void LocalAdvertProvider::Awake() {
  if (AdvertProvider::Current() && AdvertProvider::Current() != this)
    Log::Warning("LocalAdvertProvider: replaces the advert provider installed before it");
  AdvertProvider::Install(this);
}

void LocalAdvertProvider::OnDestroy() { AdvertProvider::Uninstall(this); }

// An engine object is kept by handle and anything else as a plain pointer. A null listener fails
// the cast and leaves both empty, so Resolve returns null and no callback is made.
LocalAdvertProvider::Target LocalAdvertProvider::Hold(AdvertListener* l) {
  Target t;
  if (auto* o = dynamic_cast<Object*>(l)) t.object = o;
  else t.raw = l;
  return t;
}

AdvertListener* LocalAdvertProvider::Target::Resolve(const char* what) const {
  // An unset handle means a plain pointer was held. It is tested first because Get also gives null
  // for an object destroyed since.
  if (object.IsNull()) return raw;
  if (Object* o = object.Get()) return dynamic_cast<AdvertListener*>(o);
  Log::WarningF("LocalAdvertProvider: the listener of ", what, " was destroyed; the callback is dropped");
  return nullptr;
}

void LocalAdvertProvider::Queue(double delay, Pending::Kind kind, const std::string& placement,
                                AdvertListener* l) {
  Target t = Hold(l);
  // At clock_ 10 a delay of 1.5 is due at 11.5, and the first Update that reaches that time
  // answers.
  pending_.push_back({clock_ + delay, kind, placement, t.object, t.raw});
}

bool LocalAdvertProvider::Draw(float rate) {
  // The ends are decided without a random number: 0 never hits and 1 always does, whatever value()
  // would return.
  if (rate <= 0) return false;
  if (rate >= 1) return true;
  return Random::value() < rate;
}

void LocalAdvertProvider::Initialize(const std::string& gameId, bool testMode, AdvertListener* listener) {
  Log::InfoF("LocalAdvertProvider: initialise for game ", gameId.empty() ? "(no id)" : gameId,
             testMode ? " in test mode" : "");
  Queue(initDelay, Pending::InitDone, "", listener);
}

void LocalAdvertProvider::Load(const std::string& placement, AdvertListener* listener) {
  Queue(loadDelay, Pending::Loaded, placement, listener);
}

bool LocalAdvertProvider::IsLoaded(const std::string& placement) const {
  return std::find(loaded_.begin(), loaded_.end(), placement) != loaded_.end();
}

void LocalAdvertProvider::Show(const std::string& placement, AdvertListener* listener) {
  // The chance of failure is drawn last, only for a show that could otherwise start.
  if (!showing_.empty() || !IsLoaded(placement) || Draw(showFailRate)) {
    // Answered next frame, like every other callback.
    Queue(0, Pending::ShowFailed, placement, listener);
    return;
  }
  // Comes first because it creates the headline and the buttons that are set below.
  BuildPanel();
  showing_ = placement;
  shownFor_ = 0;
  showListener_ = Hold(listener);
  const std::vector<std::string>& ads = houseAds.empty() ? kDefaultHouseAds : houseAds;
  // The list is never empty here, so the remainder is defined; with three headlines the fourth
  // show takes 3 % 3 = 0, the first again.
  if (Text* t = headline_.Get()) t->text(ads[nextAd_++ % ads.size()]);
  if (GameObject* p = panel_.Get()) p->SetActive(true);
  // Finish hides only the panel, so the last show's button would otherwise be visible until the
  // next Update.
  if (GameObject* s = skip_.Get()) s->SetActive(false);
  if (GameObject* c = close_.Get()) c->SetActive(false);
  Log::InfoF("LocalAdvertProvider: showing ", placement);
  if (AdvertListener* l = showListener_.Resolve("a show start")) l->OnShowStart(placement);
}

// Skip is open from skipAfter up to, but not including, advertLength. With 2 and 5, 1.9 s allows
// neither button, 2 s allows Skip, and 5 s only Close.
bool LocalAdvertProvider::CanSkip() const { return !showing_.empty() && shownFor_ >= skipAfter && !CanClose(); }
bool LocalAdvertProvider::CanClose() const { return !showing_.empty() && shownFor_ >= advertLength; }

void LocalAdvertProvider::Skip() {
  if (CanSkip()) Finish(AdvertShowCompletion::Skipped);
}

void LocalAdvertProvider::Close() {
  if (CanClose()) Finish(AdvertShowCompletion::Completed);
}

void LocalAdvertProvider::Finish(AdvertShowCompletion state) {
  std::string placement = std::move(showing_);
  // A moved-from string may hold anything, and an empty showing_ is what marks the screen as free.
  showing_.clear();
  if (GameObject* p = panel_.Get()) p->SetActive(false);
  if (AdvertListener* l = showListener_.Resolve("a completed show")) l->OnShowComplete(placement, state);
  showListener_ = {};
}

void LocalAdvertProvider::Update() {
  clock_ += Time::unscaledDeltaTime;
  if (!showing_.empty()) {
    shownFor_ += Time::unscaledDeltaTime;
    if (Text* t = countdown_.Get()) {
      // Rounded up so that the last second reads 1: with a length of 5, 0.1 s shown gives 5, 4.2 s
      // gives 1, and 5 s gives an empty text.
      int left = static_cast<int>(std::ceil(std::max(0.0, advertLength - shownFor_)));
      t->text(left > 0 ? std::to_string(left) : "");
    }
    if (GameObject* s = skip_.Get()) s->SetActive(CanSkip());
    if (GameObject* c = close_.Get()) c->SetActive(CanClose());
  }
  // Due callbacks in the order they were asked for; a callback may queue more.
  std::vector<Pending> due;
  // Moves the due answers to the back, both parts keeping their order. At clock_ 11, due times
  // 11.5, 10.2, 11.0 stay in that order and the split falls after 11.5, so the last two are taken.
  auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                     [&](const Pending& p) { return p.due > clock_; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
  // Done before the callbacks run: one that calls Load adds to pending_, which could invalidate
  // iterators into it.
  pending_.erase(split, pending_.end());
  for (Pending& p : due) {
    Target t{p.listenerObject, p.listener};
    // The fill is drawn when the load answers, with the rate set then.
    if (p.kind == Pending::Loaded && Draw(noFillRate)) p.kind = Pending::NoFill;
    // Recorded before the listener is looked up, so the advert counts as loaded even if the
    // listener is gone. Loading a placement twice stores it once.
    if (p.kind == Pending::Loaded && !IsLoaded(p.placement)) loaded_.push_back(p.placement);
    AdvertListener* l = t.Resolve(p.placement.empty() ? "the initialisation" : p.placement.c_str());
    if (!l) continue;
    switch (p.kind) {
      case Pending::InitDone: l->OnInitializationComplete(); break;
      case Pending::Loaded: l->OnAdLoaded(p.placement); break;
      case Pending::NoFill: l->OnAdFailedToLoad(p.placement, "no fill"); break;
      case Pending::ShowFailed: l->OnShowFailure(p.placement, "not ready"); break;
    }
  }
}

void LocalAdvertProvider::BuildPanel() {
  if (panel_) return;
  Engine& e = gameObject()->engine();
  // The button handlers hold this handle, not the bare pointer, so a tap after the provider is
  // destroyed does nothing.
  Ref<LocalAdvertProvider> self = this;

  GameObject* panel = e.CreateGameObject("Advert", transform());
  Place(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // A full-screen raycast target: nothing under the advert takes taps.
  panel->AddComponent<Image>()->color({0.06f, 0.08f, 0.12f, 0.96f});
  panel_ = panel;

  GameObject* card = e.CreateGameObject("Card", panel->transform());
  Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {920, 860});
  Panel(card, {0.14f, 0.2f, 0.28f, 1})->raycastTarget(false);

  GameObject* tag = e.CreateGameObject("Tag", card->transform());
  Place(tag, {0, 1}, {0, 1}, {0, 1}, {40, -30}, {200, 60});
  Label(tag, "AD", 40, TextAnchor::MiddleLeft)->color({1, 0.85f, 0.3f, 1});

  GameObject* title = e.CreateGameObject("Title", card->transform());
  Place(title, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -120}, {820, 120});
  Label(title, "MARROWFELL", 84);

  GameObject* headline = e.CreateGameObject("Headline", card->transform());
  Place(headline, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {820, 340});
  headline_ = Label(headline, "", 52);
  headline_->wrap(true);

  GameObject* countdown = e.CreateGameObject("Countdown", card->transform());
  Place(countdown, {1, 1}, {1, 1}, {1, 1}, {-30, -20}, {120, 100});
  countdown_ = Label(countdown, "", 64);
  countdown_->color({1, 0.85f, 0.3f, 1});

  // The click handler copies self and fn because it outlives this call; e and card are used by
  // reference only while building.
  auto button = [&](const char* name, const char* caption, Vector2 pos, Color c, void (LocalAdvertProvider::*fn)()) {
    GameObject* go = e.CreateGameObject(name, card->transform());
    Place(go, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, pos, {440, 150});
    Panel(go, c);
    go->AddComponent<Button>()->onClick().AddListener([self, fn] {
      if (LocalAdvertProvider* p = self.Get()) (p->*fn)();
    });
    FillLabel(e, go, caption, 60);
    go->SetActive(false);
    return go;
  };
  // Both buttons take the same spot, which works because CanSkip is false once CanClose is true.
  skip_ = button("Skip", "Skip", {0, 50}, {0.45f, 0.5f, 0.58f, 1}, &LocalAdvertProvider::Skip);
  close_ = button("Close", "Close", {0, 50}, {0.24f, 0.75f, 0.35f, 1}, &LocalAdvertProvider::Close);
  panel->SetActive(false);
}

void LocalAdvertProvider::BuildBanner() {
  if (banner_) return;
  Engine& e = gameObject()->engine();
  GameObject* banner = e.CreateGameObject("Banner", transform());
  banner_ = banner;
  auto* img = banner->AddComponent<Image>();
  img->color({0.1f, 0.12f, 0.16f, 0.92f});
  img->raycastTarget(false);
  FillLabel(e, banner, "MARROWFELL  ·  new villages every level", 34)->color({1, 0.85f, 0.3f, 1});
  // Above the home indicator, where the interface leaves it room.
  Place(banner, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80})->safeArea(true);
}

void LocalAdvertProvider::ShowBanner(const std::string& placement) {
  BuildBanner();
  GameObject* banner = banner_.Get();
  auto* rt = banner->GetComponent<RectTransform>();
  // The position is applied here, so SetBannerPosition takes effect at the next ShowBanner. Pivot
  // and anchor share the edge: the strip hangs from the top or stands on the bottom, inside its
  // parent either way.
  bool top = bannerPosition_ == BannerPosition::TopCenter;
  rt->anchorMin({0, top ? 1.f : 0.f});
  rt->anchorMax({1, top ? 1.f : 0.f});
  rt->pivot({0.5f, top ? 1.f : 0.f});
  banner->SetActive(true);
  Log::InfoF("LocalAdvertProvider: banner ", placement, " shown");
}

void LocalAdvertProvider::HideBanner(bool destroy) {
  if (GameObject* b = banner_.Get()) {
    if (destroy) {
      Destroy(b);
      // With the handle cleared, the next BuildBanner makes a new strip.
      banner_.Reset();
    } else {
      b->SetActive(false);
    }
  }
}

void RegisterAdvertProviderTypes() {
  // The names are plain strings: renaming a member does not rename its entry here.
  TypeRegistry::Instance()
      .Component<LocalAdvertProvider>("LocalAdvertProvider")
      .Field("initDelay", &LocalAdvertProvider::initDelay)
      .Field("loadDelay", &LocalAdvertProvider::loadDelay)
      .Field("noFillRate", &LocalAdvertProvider::noFillRate)
      .Field("showFailRate", &LocalAdvertProvider::showFailRate)
      .Field("advertLength", &LocalAdvertProvider::advertLength)
      .Field("skipAfter", &LocalAdvertProvider::skipAfter)
      .Field("houseAds", &LocalAdvertProvider::houseAds);
}

}  // namespace mf
