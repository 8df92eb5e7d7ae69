#pragma once
// Registers every game component type, its authored fields and the methods
// buttons may call, once, before content loads.
void RegisterGameTypes();
