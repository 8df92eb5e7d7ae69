#pragma once
// Registers every motion helper with its authored fields, and the ease names
// they are authored with.
void RegisterMotionTypes();
