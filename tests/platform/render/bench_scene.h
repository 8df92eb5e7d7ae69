#pragma once
// The budget scene of the renderer: 2 000 static objects of a village (8
// meshes, a few materials) and 60 characters of 6 parts, each character with
// its own material copies (so per-object colours must not split batches),
// a blob shadow per character and a small HUD. Shared by the draw-call test
// and the render benchmark.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace mf::bench {

struct BenchScene {
  Camera* camera = nullptr;
  std::vector<Transform*> characters;
};

inline BenchScene BuildBenchScene(Engine& e, int statics = 2000, int characters = 60) {
  BenchScene s;
  GameObject* cam = e.CreateGameObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->position({0, 18, -22});
  cam->transform()->eulerAngles({40, 0, 0});
  s.camera = cam->AddComponent<Camera>();
  e.CreateGameObject("Sun")->AddComponent<Light>();

  auto material = [](const char* name, Color c, const char* tex = nullptr) {
    auto m = std::make_shared<Material>(name);
    m->color(c);
    if (tex) m->mainTexture(TextureLibrary::Find(tex));
    return m;
  };
  const std::shared_ptr<Material> mats[] = {
      material("wall", {0.9f, 0.85f, 0.7f}), material("roof", {0.7f, 0.2f, 0.15f}),
      material("wood", {0.6f, 0.4f, 0.2f}, "stripes"), material("leaf", {0.3f, 0.6f, 0.25f}),
      material("stone", {0.6f, 0.6f, 0.62f}), material("ground", {0.5f, 0.7f, 0.35f}, "grid")};
  const char* meshes[] = {"box", "prism", "cylinder", "cone", "sphere", "quad", "ring", "capsule"};

  GameObject* village = e.CreateGameObject("Village");
  for (int i = 0; i < statics; ++i) {
    GameObject* go = e.CreateGameObject("Static", village->transform());
    const int gx = i % 45, gz = i / 45;
    go->transform()->position({(gx - 22) * 2.2f, 0.5f, (gz - 22) * 2.2f});
    go->transform()->eulerAngles({0, float(i * 37 % 360), 0});
    go->transform()->localScale({1 + (i % 3) * 0.3f, 1 + (i % 5) * 0.2f, 1});
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(meshes[i % 8]);
    r->sharedMaterial(mats[(i / 8) % 6]);
  }

  GameObject* crowd = e.CreateGameObject("Crowd");
  for (int i = 0; i < characters; ++i) {
    GameObject* root = e.CreateGameObject("Character", crowd->transform());
    root->transform()->position({(i % 10 - 5) * 2.f, 0, (i / 10 - 3) * 2.f});
    root->AddComponent<BlobShadow>();
    struct Part {
      const char* mesh;
      Vector3 pos, scale;
    };
    const Part parts[] = {{"capsule", {0, 0.95f, 0}, {0.7f, 0.45f, 0.5f}}, {"sphere", {0, 1.6f, 0}, {0.4f, 0.4f, 0.4f}},
                          {"box", {-0.45f, 0.95f, 0}, {0.15f, 0.6f, 0.15f}}, {"box", {0.45f, 0.95f, 0}, {0.15f, 0.6f, 0.15f}},
                          {"box", {-0.17f, 0.3f, 0}, {0.2f, 0.6f, 0.2f}},   {"box", {0.17f, 0.3f, 0}, {0.2f, 0.6f, 0.2f}}};
    for (const Part& p : parts) {
      GameObject* go = e.CreateGameObject(p.mesh, root->transform());
      go->transform()->localPosition(p.pos);
      go->transform()->localScale(p.scale);
      auto* r = go->AddComponent<MeshRenderer>();
      r->SetMesh(p.mesh);
      r->sharedMaterial(mats[4]);
      r->material()->color({0.2f + 0.01f * i, 0.6f, 0.3f});  // each zombie darkens on its own
    }
    s.characters.push_back(root->transform());
  }

  GameObject* canvas = e.CreateGameObject("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<CanvasScaler>();
  canvas->AddComponent<Canvas>();
  for (int i = 0; i < 6; ++i) {
    GameObject* go = e.CreateGameObject("Hud", canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition({-400.f + i * 160, 800});
    rt->sizeDelta({150, 80});
    go->AddComponent<Image>()->sprite(SpriteLibrary::Find("panel"));
    GameObject* label = e.CreateGameObject("Label", go->transform());
    label->AddComponent<RectTransform>()->sizeDelta({150, 80});
    label->AddComponent<Text>()->text("12<size=60%>.5 s</size>");
  }
  return s;
}

}  // namespace mf::bench
