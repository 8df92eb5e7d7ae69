#pragma once
// The advert provider of offline builds: house adverts for the game's own
// content, drawn as a full-screen panel over the interface, and a banner strip
// at the bottom. It lives on a canvas of its own (drawn above the game's) and
// installs itself as the current provider while it exists.
//
// Timing runs on unscaled time: a rewarded advert pauses the game
// (time scale 0) and must still count down. A load answers after `loadDelay`
// with a fill, or with "no fill" at `noFillRate`; a shown advert stays
// loaded, as the flow above expects.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/AdvertProvider.h"

namespace mf {

class GameObject;
class Text;

class LocalAdvertProvider : public Behaviour, public AdvertProvider {
 public:
  // Authored.
  float initDelay = 0.5f;    // seconds, unscaled
  float loadDelay = 1.5f;    // seconds, unscaled
  float noFillRate = 0;      // 0..1: share of loads that fail
  float showFailRate = 0;    // 0..1: share of shows that fail
  float advertLength = 5;    // seconds until the close button appears
  float skipAfter = 2;       // seconds until the skip button appears
  std::vector<std::string> houseAds;  // headlines, taken in turn

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Initialize(const std::string& gameId, bool testMode, AdvertListener* listener) override;
  void Load(const std::string& placement, AdvertListener* listener) override;
  void Show(const std::string& placement, AdvertListener* listener) override;
  void SetBannerPosition(BannerPosition position) override { bannerPosition_ = position; }
  void ShowBanner(const std::string& placement) override;
  void HideBanner(bool destroy) override;

  // The advert on screen ("" when none) and its buttons, as a player taps them.
  const std::string& Showing() const { return showing_; }
  bool IsLoaded(const std::string& placement) const;
  bool CanSkip() const;
  bool CanClose() const;
  void Skip();
  void Close();

 private:
  // A callback due at `due` (seconds on this provider's clock).
  struct Pending {
    double due;
    enum Kind { InitDone, Loaded, NoFill, ShowFailed } kind;
    std::string placement;
    Ref<Object> listenerObject;
    AdvertListener* listener;  // used only when listenerObject is null
  };
  struct Target {
    Ref<Object> object;
    AdvertListener* raw = nullptr;
    AdvertListener* Resolve(const char* what) const;
  };
  static Target Hold(AdvertListener* l);
  void Queue(double delay, Pending::Kind kind, const std::string& placement, AdvertListener* l);
  bool Draw(float rate);
  void Finish(AdvertShowCompletion state);
  void BuildPanel();
  void BuildBanner();

  double clock_ = 0;
  std::vector<Pending> pending_;
  std::vector<std::string> loaded_;
  std::string showing_;
  double shownFor_ = 0;
  Target showListener_;
  size_t nextAd_ = 0;
  BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
  Ref<GameObject> panel_, skip_, close_, banner_;
  Ref<Text> headline_, countdown_;
};

void RegisterAdvertProviderTypes();

}  // namespace mf
