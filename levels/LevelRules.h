#pragma once
// What the record's level number decides, in one place: level 1 is the
// tutorial, every even level a car level and the odd levels from 3 on the
// villages in rotation; a village and the car level after it share one
// caption number; every fourth level (3, 7, 11, ...) opens the cave; five
// levels share one colour theme. A damaged record may hold any int32, so
// every rule is defined for all of them.
#include <cstdint>

namespace LevelRules {

enum class LevelKind { tutorial, car, village };

// Below 1 only a damaged record gets: the first level is the safe place to be.
constexpr LevelKind KindOf(int level) {
  if (level <= 1) return LevelKind::tutorial;
  return level % 2 == 0 ? LevelKind::car : LevelKind::village;
}

// Index into the village list for a village level (3, 5, 7 use 0, 1, 2).
constexpr int VillageIndex(int level, int villageCount) {
  return villageCount > 0 && level >= 3 ? ((level - 2) / 2) % villageCount : 0;
}

// The number in the "Level N" caption: levels 1 and 2 show 1, 3 and 4 show 2.
constexpr int CaptionNumber(int level) { return static_cast<int>((std::int64_t{level} + 1) / 2); }

constexpr bool HasCave(int level) { return level % 4 == 3; }

// Five levels per theme (levels 1 to 4 use theme 0, 5 to 9 theme 1), the list
// starting again when it runs out; a negative level still picks a real theme.
constexpr int ThemeIndex(int level, int themeCount) {
  if (themeCount <= 0) return 0;
  return (level / 5 % themeCount + themeCount) % themeCount;
}

}  // namespace LevelRules
