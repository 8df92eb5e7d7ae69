/*
 * Draws a rope once, at start, as a line through the positions of its points.
 */
#include "player/RopeScript.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/render/Renderer.h"

using namespace mf;

void RopeScript::Start() {
  if (!line) {
    Log::ErrorF("RopeScript '", gameObject()->name, "': no line renderer; the rope is not drawn");
    return;
  }
  // Empty entries are skipped, so the line joins their neighbours directly.
  std::vector<Vector3> at;
  for (auto& p : points)
    if (p) at.push_back(p->position());
  if (at.size() < 2)
    Log::WarningF("RopeScript '", gameObject()->name, "': ", at.size(), " point(s); a rope needs two to show");
  // The positions are in world space; otherwise the line object's own transform would shift them
  // again.
  line->useWorldSpace(true);
  line->SetPositions(at);
}

void RegisterRopeScriptTypes() {
  TypeRegistry::Instance()
      .Component<RopeScript>("RopeScript")
      .Field("line", &RopeScript::line)
      .Field("points", &RopeScript::points);
}
