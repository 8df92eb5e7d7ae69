#include "platform/render/CullGroup.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/render/RenderSystem.h"

namespace mf {

void CullGroup::OnEnable() { gameObject()->engine().GetSystem<RenderSystem>().AddCullGroup(this); }
void CullGroup::OnDisable() { gameObject()->engine().GetSystem<RenderSystem>().RemoveCullGroup(this); }

void CullGroup::RegisterType() {
  TypeRegistry::Instance().Component<CullGroup>("CullGroup").Field("radius", &CullGroup::radius);
}

}  // namespace mf
