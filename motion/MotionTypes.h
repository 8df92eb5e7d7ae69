#pragma once
// Registers the motion helpers' authored fields (SineRotate and PopAndGone
// register their own).
void RegisterMotionTypes();
