#include "platform/nav/Navigation.h"

#include "platform/core/Reflection.h"

namespace mf {

void RegisterNavTypes() {
  auto& r = TypeRegistry::Instance();
  r.Component<NavMeshSurface>("NavMeshSurface")
      .Field("agentRadius", &NavMeshSurface::agentRadius)
      .Field("agentHeight", &NavMeshSurface::agentHeight)
      .Field("agentMaxClimb", &NavMeshSurface::agentMaxClimb)
      .Field("agentMaxSlope", &NavMeshSurface::agentMaxSlope)
      .Field("cellSize", &NavMeshSurface::cellSize)
      .Field("cellHeight", &NavMeshSurface::cellHeight)
      .Field("maxAgents", &NavMeshSurface::maxAgents)
      .Field("layerMask", &NavMeshSurface::layerMask)
      .Field("buildOnEnable", &NavMeshSurface::buildOnEnable);
  r.Component<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed_)
      .Field("acceleration", &NavMeshAgent::acceleration_)
      .Field("radius", &NavMeshAgent::radius_)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("height", &NavMeshAgent::height)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("warpDistance", &NavMeshAgent::warpDistance)
      .Field("updateRotation", &NavMeshAgent::updateRotation);
}

}  // namespace mf
