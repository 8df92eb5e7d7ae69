#pragma once
// Integer arithmetic on values that come from the progress record, which a
// save file can set to anything: results stop at the int32 limits instead of
// wrapping (a wrapped level or price would be saved negative).
#include <cstdint>
#include <limits>

constexpr std::int32_t ClampToInt32(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// Any two int32 values: their exact sum and product fit in int64.
constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  return ClampToInt32(static_cast<std::int64_t>(a) + b);
}
constexpr std::int32_t SaturatingMul(std::int32_t a, std::int32_t b) {
  return ClampToInt32(static_cast<std::int64_t>(a) * b);
}
