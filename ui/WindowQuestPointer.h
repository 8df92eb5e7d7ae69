#pragma once
// Screen-edge pointers to quest targets. For now only ClearAll.
#include "platform/core/Component.h"

class WindowQuestPointer : public mf::Behaviour {
 public:
  void ClearAll();
};

void RegisterWindowQuestPointerTypes();
