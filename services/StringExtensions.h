#pragma once
// Texts by key in the player's language.
#include <string>
#include <string_view>

class StringExtensions {
 public:
  // The text for `key`; an unknown key shows as itself (logged once).
  static std::string Localize(std::string_view key);
};
