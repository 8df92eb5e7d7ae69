#pragma once
// Reading the interface from outside: the --dump-ui file and the lookup that
// lets an input timeline tap an element by its path (both from the UiSystem).
#include <string>

#include "platform/core/Engine.h"

namespace mf {
bool DumpUi(Engine& engine, const std::string& file);
void InstallUiTimelineLocator();
}  // namespace mf
