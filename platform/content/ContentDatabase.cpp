#include "platform/content/ContentDatabase.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/audio/AudioClip.h"
#include "platform/content/TemplateExpander.h"
#include "platform/content/TreeRefs.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Reflection.h"
#include "platform/render/Material.h"

namespace mf {

// [SECTION] helpers

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

ContentDatabase* g_current = nullptr;

// The parser copes with any depth, but copying or destroying a value recurses
// once per level: refuse absurd nesting before parsing. Reported by line and
// column, since a pointer that deep would be a line of thousands of steps.
void CheckNesting(const ContentDatabase::Source& src) {
  const std::string& t = src.text;
  int depth = 0, line = 1;
  size_t lineStart = 0;
  auto newline = [&](size_t i) {
    ++line;
    lineStart = i + 1;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '\n') {
      newline(i);
    } else if (c == '"') {
      for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
        else if (t[i] == '\n') newline(i);
    } else if (c == '/' && next == '/') {
      while (i + 1 < t.size() && t[i + 1] != '\n') ++i;
    } else if (c == '/' && next == '*') {
      for (i += 2; i + 1 < t.size() && !(t[i] == '*' && t[i + 1] == '/'); ++i)
        if (t[i] == '\n') newline(i);
      ++i;
    } else if (c == '[' || c == '{') {
      if (++depth > ContentDatabase::kMaxJsonDepth)
        throw ContentLoadError(src.file, "line " + std::to_string(line) + ", column " + std::to_string(i - lineStart + 1),
                               "nested deeper than " + std::to_string(ContentDatabase::kMaxJsonDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// The JSON pointer of the value being parsed, kept from the parser's events so
// that an error the parser raises without a place (a number overflow) gets one.
class ParsePath {
 public:
  bool Event(json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        std::string step = frames_.empty() ? "" : NextStep();
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        frames_.push_back({event == json::parse_event_t::array_start, 0, {}, std::move(step)});
        break;
      }
      case json::parse_event_t::key: frames_.back().key = parsed.get<std::string>(); break;
      case json::parse_event_t::value:
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end: frames_.pop_back(); break;
    }
    return true;
  }
  // Where the next value goes.
  std::string Pending() const {
    if (frames_.empty()) return "";
    std::string p;
    for (auto& f : frames_) p += f.step;
    return p + NextStep();
  }

 private:
  std::string NextStep() const {
    const Frame& top = frames_.back();
    return "/" + (top.array ? std::to_string(top.count) : EscapePointer(top.key));
  }

  struct Frame {
    bool array;
    size_t count;     // elements begun, arrays only
    std::string key;  // the last key, objects only
    std::string step; // this container's step from its parent
  };
  std::vector<Frame> frames_;
};

json Parse(const ContentDatabase::Source& src) {
  CheckNesting(src);
  ParsePath where;
  try {
    return json::parse(
        src.text, [&](int, json::parse_event_t e, json& parsed) { return where.Event(e, parsed); },
        /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: <reason>"
    std::string what = e.what();
    size_t at = what.find(" at line ");
    size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    if (colon == std::string::npos) throw ContentLoadError(src.file, "byte " + std::to_string(e.byte), what);
    throw ContentLoadError(src.file, what.substr(at + 4, colon - at - 4), what.substr(colon + 2));
  } catch (const json::exception& e) {
    // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
    std::string what = e.what();
    size_t tag = what.find("] ");
    throw ContentLoadError(src.file, where.Pending(), tag == std::string::npos ? what : what.substr(tag + 2));
  }
}

std::string NameOf(const SourceDoc& d, const char* what) {
  std::string name = fs::path(d.file).stem().string();
  if (d.doc.is_object())
    if (auto it = d.doc.find("name"); it != d.doc.end()) {
      if (!it->is_string()) throw ContentLoadError(d.file, "/name", "expected string, found " + detail::JsonTypeName(*it));
      name = it->get<std::string>();
      if (name.empty()) throw ContentLoadError(d.file, "/name", std::string("a ") + what + " name can't be empty");
    }
  return name;
}

bool StartsAt(const std::string& path, const std::string& prefix, const char* boundaries) {
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  return path.size() == prefix.size() || std::strchr(boundaries, path[prefix.size()]) != nullptr;
}

// Maps a reader path of an expanded tree back to where a designer wrote the value.
ContentLoadError Locate(const ExpandedTemplate& et, std::string path, const std::string& reason) {
  const std::pair<const std::string, std::string>* over = nullptr;
  for (auto& entry : et.overridden)
    if (StartsAt(path, entry.first, "/") && (!over || entry.first.size() > over->first.size())) over = &entry;
  if (over) path = over->second + path.substr(over->first.size());

  std::vector<const IncludeSite*> chain;  // outermost first
  for (auto& inc : et.includes)
    if (StartsAt(path, inc.prefix, "/[")) chain.push_back(&inc);
  if (chain.empty()) return ContentLoadError(et.tmpl.file, path, reason);
  std::sort(chain.begin(), chain.end(), [](auto* a, auto* b) { return a->prefix.size() < b->prefix.size(); });
  std::string via;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    via += (via.empty() ? "" : ", ") + (*it)->siteFile + ": " + (*it)->sitePointer;
  const IncludeSite* inner = chain.back();
  return ContentLoadError(inner->file, path.substr(inner->prefix.size()), reason, via);
}

// The engine binds "@A/B" to the first child named A: with two, an instance
// would silently reach into its sibling. Refuse instead.
void CheckReferencesUnique(TemplateNode& root, TemplateNode& node) {
  for (auto& c : node.components)
    ForEachTreeRef(*c.type, c.fields, c.jsonPath, [&](json& value, const std::string& path) {
      std::string s = value.get<std::string>();
      if (s.empty() || s.front() != '@') return;
      NodeLookup r = FindNode(root, TreeRefPath(s));
      if (r.node && !r.ambiguousName.empty())
        throw ContentError(path, "ambiguous reference \"" + s + "\": " + std::to_string(r.matches) +
                                     " objects named \"" + r.ambiguousName + "\" under " +
                                     (r.parentPath.empty() ? "the root" : "\"" + r.parentPath + "\"") +
                                     "; give them distinct names");
    });
  for (auto& child : node.children) CheckReferencesUnique(root, child);
}

void CheckTree(Engine& scratch, ExpandedTemplate& et) {
  try {
    CheckReferencesUnique(et.tmpl.root, et.tmpl.root);
    GameObject* go = BuildTemplateTree(scratch, et.tmpl, nullptr);
    scratch.DestroyImmediate(go);
  } catch (const ContentError& e) {
    throw Locate(et, e.path(), e.reason());
  } catch (const ContentLoadError&) {
    throw;
  } catch (const std::exception& e) {
    throw ContentLoadError(et.tmpl.file, "", std::string("building it failed: ") + e.what());
  }
}

// The libraries' reasons may open with a place of their own ("layers/0: ",
// "\"color\": "); that becomes the JSON pointer.
std::pair<std::string, std::string> SplitPlace(const std::string& reason) {
  std::string pointer;
  size_t i = 0;
  while (i < reason.size()) {
    size_t end = i;
    std::string step;
    if (reason[i] == '"') {
      end = reason.find('"', i + 1);
      if (end == std::string::npos) break;
      step = reason.substr(i + 1, end - i - 1);
      ++end;
    } else {
      while (end < reason.size() && (std::isalnum(static_cast<unsigned char>(reason[end])) || reason[end] == '_')) ++end;
      if (end == i) break;
      step = reason.substr(i, end - i);
    }
    pointer += "/" + EscapePointer(step);
    if (reason.compare(end, 2, ": ") == 0) return {pointer, reason.substr(end + 2)};
    if (end >= reason.size() || reason[end] != '/') break;
    i = end + 1;
  }
  return {"", reason};
}

ContentLoadError AssetError(const std::string& file, const std::string& at, const std::string& reason) {
  auto [place, rest] = SplitPlace(reason);
  return ContentLoadError(file, at + place, rest);
}

// A material file holds one material, or {"materials": {name: material, ...}}.
void CheckMaterial(const ContentDatabase::Source& src, const json& doc) {
  auto check = [&](const std::string& name, const json& def, const std::string& at) {
    try {
      MaterialLibrary::Parse(name, def.dump());
    } catch (const std::exception& e) {
      std::string reason = e.what();
      const std::string own = "material \"" + name + "\": ";
      if (reason.rfind(own, 0) == 0) reason.erase(0, own.size());
      throw AssetError(src.file, at, reason);
    }
  };
  if (doc.is_object() && doc.contains("materials")) {
    const json& all = doc["materials"];
    if (!all.is_object())
      throw ContentLoadError(src.file, "/materials", "expected an object of materials by name, found " + detail::JsonTypeName(all));
    for (auto it = all.begin(); it != all.end(); ++it) check(it.key(), *it, "/materials/" + EscapePointer(it.key()));
  } else {
    check(fs::path(src.file).stem().string(), doc, "");
  }
}

void CheckSound(const ContentDatabase::Source& src) {
  try {
    // Kept: the first play of a sound would otherwise read and synthesise it again.
    AudioClips::Register(AudioClips::Synthesise(fs::path(src.file).stem().string(), src.text));
  } catch (const std::exception& e) {
    throw AssetError(src.file, "", e.what());
  }
}

ContentDatabase::Source ReadText(const fs::path& file, const fs::path& root, const std::string& shownRoot) {
  std::string shown = shownRoot + "/" + file.lexically_relative(root).generic_string();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentLoadError(shown, "", "can't read the file");
  std::ostringstream text;
  text << in.rdbuf();
  return {shown, text.str()};
}

std::vector<fs::path> JsonFiles(const fs::path& dir, bool recursive) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  auto take = [&](const fs::directory_entry& e) {
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
  };
  if (recursive)
    for (auto& e : fs::recursive_directory_iterator(dir)) take(e);
  else
    for (auto& e : fs::directory_iterator(dir)) take(e);
  std::sort(out.begin(), out.end());  // a stable order, so the first error is always the same
  return out;
}

}  // namespace

// [SECTION] loading

fs::path ContentDatabase::DefaultFolder() { return Assets::Folder(); }

ContentDatabase::Sources ContentDatabase::ReadFolder(const fs::path& folder) {
  fs::path root = folder.lexically_normal();
  if (root.filename().empty()) root = root.parent_path();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) throw ContentLoadError(folder.string(), "", "no such content folder");
  const std::string shown = root.filename().string();
  Sources s;
  for (auto& f : JsonFiles(root / "templates", true)) s.templates.push_back(ReadText(f, root, shown));
  for (auto& f : JsonFiles(root / "scenes", false)) {
    if (f.filename() == "index.json") s.buildIndex = ReadText(f, root, shown);
    else s.scenes.push_back(ReadText(f, root, shown));
  }
  for (auto& f : JsonFiles(root / "materials", false)) s.materials.push_back(ReadText(f, root, shown));
  for (auto& f : JsonFiles(root / "sounds", false)) s.sounds.push_back(ReadText(f, root, shown));
  return s;
}

std::unique_ptr<ContentDatabase> ContentDatabase::Load(const fs::path& folder) { return Load(ReadFolder(folder)); }

std::unique_ptr<ContentDatabase> ContentDatabase::Load(const Sources& sources) {
  std::unique_ptr<ContentDatabase> db(new ContentDatabase());

  // Syntax first, every file.
  std::vector<SourceDoc> templateDocs, sceneDocs;
  for (auto& s : sources.templates) templateDocs.push_back({s.file, "", Parse(s)});
  for (auto& s : sources.scenes) sceneDocs.push_back({s.file, "", Parse(s)});
  std::optional<json> index;
  if (sources.buildIndex) index = Parse(*sources.buildIndex);
  for (auto& m : sources.materials) CheckMaterial(m, Parse(m));
  for (auto& m : sources.sounds) {
    Parse(m);  // syntax, nesting and numbers reported like any content file
    CheckSound(m);
  }

  std::map<std::string, const SourceDoc*> byName;
  for (auto& d : templateDocs) {
    d.name = NameOf(d, "template");
    auto [it, fresh] = byName.emplace(d.name, &d);
    if (!fresh)
      throw ContentLoadError(d.file, d.doc.contains("name") ? "/name" : "",
                             "template \"" + d.name + "\" is also defined in " + it->second->file);
  }

  TemplateExpander expander(byName);
  for (auto& [name, doc] : byName) expander.Expand(name);

  for (auto& d : sceneDocs) {
    if (!d.doc.is_object())
      throw ContentLoadError(d.file, "", "expected a scene {\"objects\": [...]}, found " + detail::JsonTypeName(d.doc));
    for (auto it = d.doc.begin(); it != d.doc.end(); ++it)
      if (it.key() != "name" && it.key() != "objects")
        throw ContentLoadError(d.file, "/" + EscapePointer(it.key()), "unknown key \"" + it.key() + "\" in a scene");
    d.name = NameOf(d, "scene");
    if (const SceneAsset* other = db->FindScene(d.name))
      throw ContentLoadError(d.file, d.doc.contains("name") ? "/name" : "",
                             "scene \"" + d.name + "\" is also defined in " + other->file);
    auto scene = std::make_unique<SceneAsset>();
    scene->name = d.name;
    scene->file = d.file;
    if (auto objects = d.doc.find("objects"); objects != d.doc.end()) {
      if (!objects->is_array())
        throw ContentLoadError(d.file, "/objects", "expected a list of object nodes, found " + detail::JsonTypeName(*objects));
      for (size_t i = 0; i < objects->size(); ++i) {
        auto root = expander.ExpandSceneRoot(d, (*objects)[i], "/objects/" + std::to_string(i));
        scene->roots.push_back(&root->tmpl);
        db->sceneRoots_.push_back(std::move(root));
      }
    }
    db->scenes_.push_back(std::move(scene));
  }
  for (auto& [name, t] : expander.Take()) db->templates_.emplace(name, std::move(t));

  if (index) {
    const std::string& file = sources.buildIndex->file;
    if (!index->is_array())
      throw ContentLoadError(file, "", "expected a list of scene names, found " + detail::JsonTypeName(*index));
    if (index->empty()) throw ContentLoadError(file, "", "the build index lists no scene (the first one starts the game)");
    db->buildIndexFile_ = file;
    for (size_t i = 0; i < index->size(); ++i) {
      const json& n = (*index)[i];
      const std::string p = "/" + std::to_string(i);
      if (!n.is_string()) throw ContentLoadError(file, p, "expected a scene name, found " + detail::JsonTypeName(n));
      auto named = std::find_if(db->scenes_.begin(), db->scenes_.end(),
                                [&](auto& s) { return s->name == n.get<std::string>(); });
      SceneAsset* scene = named == db->scenes_.end() ? nullptr : named->get();
      if (!scene) throw ContentLoadError(file, p, "no scene named \"" + n.get<std::string>() + "\"");
      if (scene->buildIndex >= 0)
        throw ContentLoadError(file, p, "scene \"" + scene->name + "\" is listed twice (also at /" +
                                            std::to_string(scene->buildIndex) + ")");
      scene->buildIndex = static_cast<int>(i);
      db->buildOrder_.push_back(scene);
    }
  }

  // "template:" references resolve against this database while it is checked.
  ContentDatabase* previous = g_current;
  db->Install();
  try {
    db->Validate();
  } catch (...) {
    g_current = previous;
    if (!previous) Assets::SetTemplateLookup(nullptr);
    throw;
  }
  return db;
}

ContentLoadResult ContentDatabase::LoadAll(const fs::path& folder) {
  try {
    return {Load(folder), {}};
  } catch (const ContentLoadError& e) {
    return {nullptr, e.what()};
  } catch (const std::exception& e) {
    return {nullptr, folder.string() + ": " + e.what()};
  }
}

void ContentDatabase::Validate() {
  // Components' constructors have no side effects, so building every tree in
  // an engine of its own checks every field exactly as Instantiate reads it.
  Engine scratch(EngineConfig{.resetGlobals = false});
  for (auto& [name, t] : templates_) CheckTree(scratch, *t);
  for (auto& r : sceneRoots_) CheckTree(scratch, *r);
}

// [SECTION] lookup

ContentDatabase::ContentDatabase() = default;

ContentDatabase::~ContentDatabase() {
  if (g_current != this) return;
  g_current = nullptr;
  Assets::SetTemplateLookup(nullptr);
}

ContentDatabase* ContentDatabase::Current() { return g_current; }

void ContentDatabase::Install() {
  g_current = this;
  Assets::SetTemplateLookup([](std::string_view name) -> const Template* {
    return g_current ? g_current->FindTemplate(name) : nullptr;
  });
}

const Template* ContentDatabase::FindTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second->tmpl;
}

std::vector<std::string> ContentDatabase::TemplateNames() const {
  std::vector<std::string> names;
  for (auto& [name, t] : templates_) names.push_back(name);
  return names;
}

const SceneAsset* ContentDatabase::FindScene(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->name == name) return s.get();
  return nullptr;
}

const SceneAsset* ContentDatabase::SceneAt(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder_.size())) return nullptr;
  return buildOrder_[static_cast<size_t>(buildIndex)];
}

}  // namespace mf
