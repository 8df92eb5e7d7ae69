// Hostile and careless content: numbers that don't fit their field, nesting
// deep enough to exhaust a stack, broken material and sound files. Each must
// stop the load with the file, the place and the reason.
#include <gtest/gtest.h>

#include "content_test_types.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"

using namespace mf;
using namespace mf::test;

namespace {

using Sources = ContentDatabase::Sources;

class ContentLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTypes(); }
  void TearDown() override { ClearAssetLookups(); }

  // The load's error, or "" when it loaded.
  static std::string ErrorOf(const Sources& s) {
    try {
      ContentDatabase::Load(s);
      return "";
    } catch (const ContentLoadError& e) {
      return e.what();
    }
  }
  static Sources OneTemplate(std::string text) {
    Sources s;
    s.templates.push_back({"t.json", std::move(text)});
    return s;
  }

  Engine engine;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// `levels` objects, each the only child of the one above it.
std::string Chain(int levels) {
  return Repeat("{\"children\": [", levels - 1) + "{}" + Repeat("]}", levels - 1);
}

std::string ChildPointer(int levels) { return Repeat("/children/0", levels); }

TEST_F(ContentLimitsTest, NumbersThatDoNotFitTheirFieldAreErrorsAtTheirPlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      // Beyond a double: the parser's own error, placed by the path being parsed.
      {R"({"components": [{"type": "Probe", "speed": 1e400}]})",
       "t.json: /components/0/speed: number overflow parsing '1e400'"},
      {R"({"components": [{"type": "Probe", "loots": [{"coins": 1, "names": ["a", "b"]}, {"chance": -1e400}]}]})",
       "t.json: /components/0/loots/1/chance: number overflow parsing '-1e400'"},
      {R"({"children": [{"name": "A", "children": [{}]}, {"position": [0, 1e999, 0]}]})",
       "t.json: /children/1/position/1: number overflow parsing '1e999'"},
      {R"({"a~b/c": [1e400]})", "t.json: /a~0b~1c/0: number overflow parsing '1e400'"},
      // Beyond the field's type.
      {R"({"components": [{"type": "Probe", "count": 99999999999}]})",
       "t.json: /components/0/count: 99999999999 is out of range for an int (-2147483648..2147483647)"},
      {R"({"components": [{"type": "Probe", "count": -2147483649}]})",
       "t.json: /components/0/count: -2147483649 is out of range for an int (-2147483648..2147483647)"},
      {R"({"components": [{"type": "Probe", "ints": [1, 18446744073709551615]}]})",
       "t.json: /components/0/ints/1: 18446744073709551615 is out of range for an int (-2147483648..2147483647)"},
      {R"({"layer": 4294967296})", "t.json: /layer: 4294967296 is out of range for an int (-2147483648..2147483647)"},
      {R"({"components": [{"type": "Probe", "speed": 1e39}]})",
       "t.json: /components/0/speed: 1e+39 is out of range for a float"},
      {R"({"components": [{"type": "Probe", "v3": [0, -1e39, 0]}]})",
       "t.json: /components/0/v3: element 1: -1e+39 is out of range for a float"},
      {R"({"components": [{"type": "Probe", "rgba": [1, 1, 1e39]}]})",
       "t.json: /components/0/rgba: element 2: 1e+39 is out of range for a float"},
      {R"({"components": [{"type": "Probe", "size": 7}]})",
       "t.json: /components/0/size: no enum value 7 (one of: small, large)"},
      // A fraction in an int field is refused, never truncated.
      {R"({"components": [{"type": "Probe", "ints": [1, 2.5]}]})",
       "t.json: /components/0/ints/1: expected int, found float"},
      // The edges themselves fit.
      {R"({"layer": 2147483647, "components": [{"type": "Probe", "count": -2147483648, "speed": 3e38, "size": 1}]})",
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(OneTemplate(c.json)), c.message) << c.json;
}

TEST_F(ContentLimitsTest, NestingIsBoundedInFilesFieldsTreesAndTemplateChains) {
  constexpr int kJson = ContentDatabase::kMaxJsonDepth;
  constexpr int kField = ContentDatabase::kMaxFieldDepth;
  constexpr int kObjects = ContentDatabase::kMaxObjectDepth;
  auto field = [](int levels) {
    return "{\"components\": [{\"type\": \"Probe\", \"ints\": " + Repeat("[", levels) + Repeat("]", levels) + "}]}";
  };
  struct Case {
    std::string what;
    std::string json;
    std::string message;
  };
  const Case cases[] = {
      // Reported by line and column: a pointer that deep would be thousands of steps long.
      {"a file", "{\"tag\": \"x\",\n \"z\": " + Repeat("[", kJson) + Repeat("]", kJson) + "}",
       "t.json: line 2, column " + std::to_string(kJson + 6) + ": nested deeper than 1024 levels"},
      // The field's value opens at column 43, three levels in.
      {"300 000 levels in a field", field(300000),
       "t.json: line 1, column " + std::to_string(43 + kJson - 3) + ": nested deeper than 1024 levels"},
      // Two levels per 14-character step.
      {"12 000 nested children", Chain(12000),
       "t.json: line 1, column " + std::to_string(kJson / 2 * 14 + 1) + ": nested deeper than 1024 levels"},
      // Brackets in strings and comments are text.
      {"brackets as text",
       "// " + Repeat("[", 2000) + "\n/* " + Repeat("{", 2000) + " */ {\"tag\": \"" + Repeat("[", 2000) + "\\\"\"}", ""},
      {"a field", field(kField + 1), "t.json: /components/0/ints: a value nested deeper than 64 levels"},
      {"a field at the limit", field(kField), "t.json: /components/0/ints/0: expected int, found array"},
      {"a tree", Chain(kObjects + 1), "t.json: " + ChildPointer(kObjects) + ": objects nested deeper than 256 levels"},
      {"a tree at the limit", Chain(kObjects), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(OneTemplate(c.json)), c.message) << c.what;
}

TEST_F(ContentLimitsTest, NestedTemplatesCountTowardsTheDepthOfTheTreeThatPlacesThem) {
  constexpr int kObjects = ContentDatabase::kMaxObjectDepth;
  // `deep` is 200 levels; placing it at level `at` reaches at + 199.
  auto placing = [&](int at) {
    Sources s;
    s.templates.push_back({"deep.json", Chain(200)});
    s.templates.push_back({"host.json", Repeat("{\"children\": [", at - 1) + "{\"template\": \"deep\"}" +
                                            Repeat("]}", at - 1)});
    return s;
  };
  EXPECT_EQ(ErrorOf(placing(kObjects - 199)), "");
  EXPECT_EQ(ErrorOf(placing(kObjects - 198)),
            "host.json: " + ChildPointer(kObjects - 199) +
                "/template: template \"deep\" placed here nests objects 257 levels deep (at most 256)");

  // Overridden field values are bounded like authored ones.
  Sources over;
  over.templates.push_back({"a.json", R"({"components": [{"type": "Probe"}]})"});
  over.templates.push_back({"b.json", R"({"children": [{"template": "a", "overrides": {"": {"components": {"Probe": {"ints": )" +
                                          Repeat("[", 65) + Repeat("]", 65) + "}}}}}]}"});
  EXPECT_EQ(ErrorOf(over), "b.json: /children/0/overrides//components/Probe/ints: a value nested deeper than 64 levels");

  // Variants of variants: each nests the next at its root, so only the chain grows.
  auto variants = [](int count) {
    Sources s;
    char name[16];
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "v%03d", i);
      char next[16];
      std::snprintf(next, sizeof next, "v%03d", i + 1);
      s.templates.push_back({std::string(name) + ".json",
                             i + 1 < count ? "{\"template\": \"" + std::string(next) + "\"}" : "{}"});
    }
    return s;
  };
  EXPECT_EQ(ErrorOf(variants(kObjects)), "");
  EXPECT_EQ(ErrorOf(variants(kObjects + 1)),
            "v255.json: /template: templates nested more than 256 levels deep (v000 -> ... -> v255 -> v256)");
}

TEST_F(ContentLimitsTest, BrokenMaterialsSoundsAndAnEmptyBuildIndexStopTheLoad) {
  struct Case {
    const char* what;
    Sources sources;
    const char* message;
  };
  auto material = [](const char* file, const char* text) {
    Sources s;
    s.materials.push_back({file, text});
    return s;
  };
  auto sound = [](const char* text) {
    Sources s;
    s.sounds.push_back({"c/sounds/hit.json", text});
    return s;
  };
  Sources emptyIndex;
  emptyIndex.buildIndex = ContentDatabase::Source{"c/scenes/index.json", "[]"};
  const Case cases[] = {
      {"a material", material("c/materials/Ground.json", R"({"shader": "glossy"})"),
       "c/materials/Ground.json: /shader: expected \"lit\" or \"unlit\""},
      {"one of several", material("c/materials/set.json", R"({"materials": {"A": {}, "B/2": {"color": "#12"}}})"),
       "c/materials/set.json: /materials/B~12/color: expected \"#RRGGBB\" or \"#RRGGBBAA\""},
      {"a material's float", material("c/materials/Ground.json", R"({"floats": {"_Gloss": "high"}})"),
       "c/materials/Ground.json: /floats/_Gloss: expected a number"},
      {"a good material", material("c/materials/Ground.json", R"({"shader": "lit", "color": "#336633"})"), ""},
      {"a sound's layer", sound(R"({"duration": 0.2, "layers": [{"frequency": 100}, {"frequency": -5}]})"),
       "c/sounds/hit.json: /layers/1: \"frequency\" must lie in 0.000000..20000.000000"},
      {"a sound's missing key", sound(R"({"layers": [{}]})"), "c/sounds/hit.json: \"duration\" is missing"},
      {"a sound's syntax", sound(R"({"duration": 0.2,})"),
       "c/sounds/hit.json: line 1, column 18: syntax error while parsing object key - unexpected '}'; expected "
       "string literal"},
      {"a sound's number", sound(R"({"duration": 1e400, "layers": [{}]})"),
       "c/sounds/hit.json: /duration: number overflow parsing '1e400'"},
      {"a good sound", sound(R"({"duration": 0.2, "layers": [{"wave": "square", "frequency": 220}]})"), ""},
      {"an empty build index", emptyIndex,
       "c/scenes/index.json: the build index lists no scene (the first one starts the game)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.sources), c.message) << c.what;
}

}  // namespace
