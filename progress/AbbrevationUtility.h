#pragma once
// Short labels for money and prices: below ten thousand in full, larger
// amounts as a whole number of thousands, millions or billions with a suffix.
#include <map>
#include <string>

class AbbrevationUtility {
 public:
  // Sorted by ascending key; walked from the largest down.
  static const std::map<int, std::string> abbrevations;

  static std::string AbbreviateNumber(int number);
  // One decimal place; no part of the game calls it.
  static std::string AbbreviateNumber(float number);
};
