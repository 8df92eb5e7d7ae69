#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Reflection.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

// Every component class the engine layer declares, found in its headers, so
// that a new one cannot be left out of the registration unnoticed.
std::set<std::string> PlatformComponentClasses() {
  const fs::path platform = fs::path(MF_ASSETS_DIR).parent_path() / "platform";
  const std::regex decl(R"(^(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*public\s+(\w+))");
  std::map<std::string, std::string> baseOf;
  for (auto& e : fs::recursive_directory_iterator(platform)) {
    if (e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, decl)) baseOf[m[1]] = m[2];
  }
  std::set<std::string> out{"Component"};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [cls, base] : baseOf)
      if (out.count(base) && out.insert(cls).second) grew = true;
  }
  return out;
}

}  // namespace

TEST(ComponentTypesTest, EveryEngineComponentCanBeNamedInContent) {
  RegisterPlatformTypes();
  // Not authored as components: the roots of the hierarchy, and the Transform
  // every object has (content sets it through position, rotation and scale).
  const std::set<std::string> notAuthored{"Component", "Behaviour", "Transform"};
  const std::set<std::string> classes = PlatformComponentClasses();
  ASSERT_GT(classes.size(), 20u) << "the header scan found too few classes";
  for (const std::string& name : classes) {
    if (notAuthored.count(name)) continue;
    SCOPED_TRACE(name);
    const TypeInfo* type = TypeRegistry::Instance().Find(name);
    if (!type) {
      ADD_FAILURE() << name << " is not registered";
      continue;
    }
    EXPECT_TRUE(type->isComponent);
    if (!type->create) continue;  // an abstract base: named only as a reference's type
    ContentDatabase::Sources sources;
    sources.templates.push_back(
        {"templates/probe.json", R"({"name": "Probe", "components": [{"type": ")" + name + R"("}]})"});
    try {
      auto db = ContentDatabase::Load(sources);
      EXPECT_NE(db->FindTemplate("Probe"), nullptr);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}
