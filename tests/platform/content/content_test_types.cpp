#include "content_test_types.h"

#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace mf::test {

std::vector<std::string>& Journal::Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void Journal::Awake() { Lines().push_back(name() + ":Awake"); }
void Journal::OnDestroy() { Lines().push_back(name() + ":OnDestroy"); }

void Keeper::Awake() { DontDestroyOnLoad(gameObject()); }

void SceneSwitcher::Update() {
  SceneManager::Get().LoadScene(scene);
  ++updates;  // touches `this` after the call: it must still be alive
}

void RegisterTestTypes() {
  EnumRegistry::Register<Size>({{"small", Size::small}, {"large", Size::large}});
  auto& r = TypeRegistry::Instance();
  r.Struct<Loot>("Loot")
      .Field("coins", &Loot::coins)
      .Field("chance", &Loot::chance)
      .Field("dropAt", &Loot::dropAt)
      .Field("names", &Loot::names);
  r.Component<Sensor>("Sensor").Field("range", &Sensor::range);
  r.Component<Probe>("Probe")
      .Field("count", &Probe::count)
      .Field("speed", &Probe::speed)
      .Field("flag", &Probe::flag)
      .Field("label", &Probe::label)
      .Field("v2", &Probe::v2)
      .Field("v3", &Probe::v3)
      .Field("v4", &Probe::v4)
      .Field("hex", &Probe::hex)
      .Field("rgba", &Probe::rgba)
      .Field("size", &Probe::size)
      .Field("go", &Probe::go)
      .Field("tr", &Probe::tr)
      .Field("sensor", &Probe::sensor)
      .Field("spawn", &Probe::spawn)
      .Field("material", &Probe::material)
      .Field("sprite", &Probe::sprite)
      .Field("sound", &Probe::sound)
      .Field("ints", &Probe::ints)
      .Field("points", &Probe::points)
      .Field("loot", &Probe::loot)
      .Field("loots", &Probe::loots);
  r.Component<Journal>("Journal");
  r.Component<Keeper>("Keeper");
  r.Component<SceneSwitcher>("SceneSwitcher").Field("scene", &SceneSwitcher::scene);

  Assets::SetLookup("material", [](std::string_view n) { return n == "Bone" || n == "Skin"; });
  Assets::SetLookup("sprite", [](std::string_view n) { return n == "Moon"; });
  Assets::SetLookup("sound", [](std::string_view n) { return n == "Groan"; });
}

void ClearAssetLookups() {
  for (const char* kind : {"material", "sprite", "sound"}) Assets::ClearLookup(kind);
}

std::string Fixture(const std::string& name) { return std::string(MF_FIXTURES_DIR) + "/content/" + name; }

}  // namespace mf::test
