// Texts by key: the language chosen, English behind it, and what an unknown
// key or language shows.
#include "platform/services/Localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "services/StringExtensions.h"

using namespace mf;

namespace {

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = Assets::Folder();
    dir = std::filesystem::temp_directory_path() / ("mf_locales_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "locales");
    std::ofstream(dir / "locales" / "en.json") << R"({"continue": "Continue", "only_en": "English only"})";
    std::ofstream(dir / "locales" / "de.json") << "// German\n"
                                               << R"({"continue": "Weiter"})";
    Assets::SetFolder(dir);
    Localization::Instance().Reset();
  }
  void TearDown() override {
    Assets::SetFolder(previous);
    Localization::Instance().Reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, previous;
};

TEST_F(LocalizationTest, TheChosenLanguageWinsAndEnglishFillsItsGaps) {
  Localization::Instance().Load("de_DE.UTF-8");
  EXPECT_EQ(Localization::Instance().Language(), "de");
  EXPECT_EQ(StringExtensions::Localize("continue"), "Weiter");
  EXPECT_EQ(StringExtensions::Localize("only_en"), "English only");
}

TEST_F(LocalizationTest, AnUnknownKeyShowsItselfAndAnUnknownLanguageShowsEnglishEachLoggedOnce) {
  LogCapture log;
  Localization::Instance().Load("fr_FR");
  EXPECT_EQ(Localization::Instance().Language(), "en");
  EXPECT_EQ(StringExtensions::Localize("continue"), "Continue");
  EXPECT_EQ(StringExtensions::Localize("no.such.key"), "no.such.key");
  EXPECT_EQ(StringExtensions::Localize("no.such.key"), "no.such.key");
  ASSERT_EQ(log.Lines().size(), 2u) << log.Text();
  EXPECT_TRUE(log.Contains("\"fr\""));
  EXPECT_TRUE(log.Contains("no.such.key"));
}

TEST_F(LocalizationTest, ADamagedTableIsNamedAndItsLanguageFallsBack) {
  std::ofstream(dir / "locales" / "de.json") << R"({"continue": 7})";
  LogCapture log;
  Localization::Instance().Load("de");
  EXPECT_EQ(StringExtensions::Localize("continue"), "Continue");
  EXPECT_TRUE(log.Contains("de.json")) << log.Text();
}

TEST(GameLocales, EveryLanguageHasTheKeysOfEnglish) {
  const auto folder = std::filesystem::path(MF_FIXTURES_DIR).parent_path().parent_path() / "assets" / "locales";
  auto read = [&](const char* f) {
    std::ifstream in(folder / f);
    return nlohmann::json::parse(in, nullptr, true, true);
  };
  auto en = read("en.json");
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    auto other = read(entry.path().filename().c_str());
    for (auto& [k, v] : en.items()) EXPECT_TRUE(other.contains(k)) << entry.path() << " lacks " << k;
    for (auto& [k, v] : other.items()) EXPECT_TRUE(en.contains(k)) << entry.path() << " has a key English lacks: " << k;
  }
}

}  // namespace
