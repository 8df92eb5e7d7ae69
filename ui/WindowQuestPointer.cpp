#include "ui/WindowQuestPointer.h"

#include "platform/core/Reflection.h"

void WindowQuestPointer::ClearAll() {}

void RegisterWindowQuestPointerTypes() {
  mf::TypeRegistry::Instance().Component<WindowQuestPointer>("WindowQuestPointer");
}
