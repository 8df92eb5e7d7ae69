#pragma once
// Registers the level dressing behaviours (boundary, foliage, floor hints).
void RegisterDressingTypes();
