#pragma once
// The localization service: texts by key from assets/locales/<language>.json
// (a flat object of key → text, comments allowed). The language is the first
// of the system's preferred locales that has a table, else English; a
// missing table or key is logged once and the caller decides what to show.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

class Localization {
 public:
  static constexpr const char* kFallback = "en";
  static Localization& Instance();

  // Chooses the language: `language` ("de", "de_DE.UTF-8") when given, else
  // the system's. Loads its table and the English one.
  void Load(const std::string& language = {});
  bool Loaded() const { return loaded_; }
  const std::string& Language() const { return language_; }
  // The text of `key` in the current language, then in English.
  std::optional<std::string> Find(std::string_view key);
  // Forgets the tables (tests, a changed content folder).
  void Reset();

  // The system's preferred languages, best first, as two-letter codes.
  static std::vector<std::string> SystemLanguages();

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  bool ReadTable(const std::string& language, Table& out);
  bool loaded_ = false;
  std::string language_;
  Table current_, fallback_;
  std::vector<std::string> missing_;
};

}  // namespace mf
