#pragma once
// Navigation for game code: surfaces, agents, and their registration.
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSource.h"
#include "platform/nav/NavMeshSurface.h"

namespace mf {

// Registers NavMeshSurface and NavMeshAgent with their authored fields. Safe to
// call more than once.
void RegisterNavTypes();

}  // namespace mf
