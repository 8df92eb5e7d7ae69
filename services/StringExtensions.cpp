#include "services/StringExtensions.h"

#include "platform/services/Localization.h"

std::string StringExtensions::Localize(std::string_view key) {
  if (auto text = mf::Localization::Instance().Find(key)) return *text;
  return std::string(key);
}
