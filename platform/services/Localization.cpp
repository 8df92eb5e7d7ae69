/*
 * Looks up texts by key in the player's language, with English behind it. Load reads the English
 * table, then the first wanted language that has a usable file; Find calls it on first use and
 * searches both tables. The wanted languages come from the caller or from SystemLanguages, each
 * cut down to its bare language code.
 */
#include "platform/services/Localization.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace mf {

namespace {

// "de_DE.UTF-8", "de-AT", "DE" → "de"; "C" and "POSIX" name no language.
std::string LanguageOf(std::string_view locale) {
  std::string code;
  for (char c : locale) {
    // The region is dropped, so pt_BR and pt_PT both read pt.json.
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    code += char(std::tolower(static_cast<unsigned char>(c)));
  }
  if (code == "c" || code == "posix") return {};
  return code;
}

}  // namespace

Localization& Localization::Instance() {
  static Localization l;
  return l;
}

void Localization::Reset() {
  loaded_ = false;
  language_.clear();
  current_.clear();
  fallback_.clear();
  missing_.clear();
}

std::vector<std::string> Localization::SystemLanguages() {
  std::vector<std::string> out;
  auto add = [&](std::string_view locale) {
    std::string code = LanguageOf(locale);
    // The first mention wins: de_AT, de_DE, en_US from SDL and then LANG=fr_FR give de, en, fr.
    if (!code.empty() && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
  };
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    for (SDL_Locale* l = list; l->language; ++l) add(l->language);
    SDL_free(list);
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) add(v);
  return out;
}

bool Localization::ReadTable(const std::string& language, Table& out) {
  out.clear();
  const auto path = Assets::Folder() / "locales" / (language + ".json");
  std::ifstream in(path);
  // No message here: a missing file is normal while Load goes through the wanted languages.
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    auto j = nlohmann::json::parse(ss.str(), nullptr, true, true);
    if (!j.is_object()) throw std::runtime_error("expected an object of key → text");
    for (auto& [k, v] : j.items()) {
      if (!v.is_string()) throw std::runtime_error("\"" + k + "\" must be a text");
      out[k] = v.get<std::string>();
    }
  } catch (const std::exception& e) {
    Log::ErrorF(path.string(), ": ", e.what(), "; its texts are not used");
    // Entries read before the error go too, so a table is used whole or not at all.
    out.clear();
    return false;
  }
  return true;
}

void Localization::Load(const std::string& language) {
  Reset();
  // Set even if no table can be read, so Find does not try the files again at each lookup.
  loaded_ = true;
  if (!ReadTable(kFallback, fallback_)) Log::Warning("localization: no English texts; keys are shown");
  std::vector<std::string> wanted;
  if (!language.empty()) wanted.push_back(LanguageOf(language));
  else wanted = SystemLanguages();
  for (const std::string& code : wanted) {
    if (code.empty()) continue;
    // English ends the search: with fr, en, de wanted and no French file, English is shown and
    // German is not tried.
    if (code == kFallback) break;
    if (ReadTable(code, current_)) {
      language_ = code;
      return;
    }
  }
  if (!wanted.empty() && !wanted[0].empty() && wanted[0] != kFallback)
    Log::WarningF("localization: no texts for \"", wanted[0], "\"; English is shown");
  language_ = kFallback;
  current_ = fallback_;
}

std::optional<std::string> Localization::Find(std::string_view key) {
  if (!loaded_) Load();
  if (auto it = current_.find(key); it != current_.end()) return it->second;
  if (auto it = fallback_.find(key); it != fallback_.end()) return it->second;
  // A key is logged only the first time it is missed; Reset, and so Load, clears the list.
  if (std::find(missing_.begin(), missing_.end(), key) == missing_.end()) {
    missing_.emplace_back(key);
    Log::WarningF("localization: no text for the key \"", key, "\"");
  }
  return std::nullopt;
}

}  // namespace mf
