#include "progress/AbbrevationUtility.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

const std::map<int, std::string> AbbrevationUtility::abbrevations = {
    {1000, "K"}, {1000000, "M"}, {1000000000, "B"}};

std::string AbbrevationUtility::AbbreviateNumber(int number) {
  if (number < 10000) return std::to_string(number);
  for (auto it = abbrevations.rbegin(); it != abbrevations.rend(); ++it) {
    // |number| >= k; number is positive here, so truncation is a plain division.
    if (std::llabs(static_cast<long long>(number)) >= it->first)
      return std::to_string(number / it->first) + it->second;
  }
  return std::to_string(number);
}

namespace {
// "0.0": one decimal, halves rounded away from zero.
std::string OneDecimal(double v) {
  double r = std::round(v * 10.0) / 10.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", r);
  return buf;
}
}  // namespace

std::string AbbrevationUtility::AbbreviateNumber(float number) {
  // The threshold test comes before rounding: 9999.97 shows "10000.0".
  if (number < 10000.f) return OneDecimal(number);
  for (auto it = abbrevations.rbegin(); it != abbrevations.rend(); ++it)
    if (std::fabs(number) >= static_cast<float>(it->first)) return OneDecimal(double(number) / it->first) + it->second;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", double(number));
  return buf;
}
