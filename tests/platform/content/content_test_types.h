#pragma once
// Behaviours that exist only to exercise content loading.
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf::test {

enum class Size { small = 0, large = 1 };

struct Loot {
  int coins = 0;
  float chance = 0;
  Ref<GameObject> dropAt;
  std::vector<std::string> names;
};

class Sensor : public Behaviour {
 public:
  float range = 1;
};

// Every kind of authored field.
class Probe : public Behaviour {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vector2 v2{0, 0};
  Vector3 v3{0, 0, 0};
  Vector4 v4{0, 0, 0, 0};
  Color hex;
  Color rgba;
  Size size = Size::small;
  Ref<GameObject> go;
  Ref<Transform> tr;
  Ref<Sensor> sensor;
  TemplateRef spawn;
  MaterialRef material;
  SpriteRef sprite;
  SoundRef sound;
  std::vector<int> ints;
  std::vector<Ref<Transform>> points;
  Loot loot;
  std::vector<Loot> loots;
};

// Records its lifecycle in a shared journal ("Name:Awake", ...).
class Journal : public Behaviour {
 public:
  static std::vector<std::string>& Lines();
  void Awake() override;
  void OnDestroy() override;
};

// Survives scene changes (marks itself in Awake, as services do).
class Keeper : public Behaviour {
 public:
  void Awake() override;
};

// Loads a scene from its own Update, like a menu button would.
class SceneSwitcher : public Behaviour {
 public:
  std::string scene;
  int updates = 0;
  void Update() override;
};

// Registers the types above and installs the asset lookups the fixtures use
// (materials Bone and Skin, sprite Moon, sound Groan).
void RegisterTestTypes();
void ClearAssetLookups();

// tests/fixtures/content/<name>
std::string Fixture(const std::string& name);

}  // namespace mf::test
