#pragma once
// Turns parsed content files into plain template trees: nested templates are
// copied in (their references moved under the node they were placed at), then
// overrides, extra components and extra children are applied. Errors are
// ContentLoadError with the file and the JSON pointer.
//
// Nodes copied from a nested template keep their own JSON paths behind a prefix
// "<include site>[<template>]", e.g. "/children/2[zombie]/components/1": the
// engine's own error lines stay readable, and the content database maps such a
// path back to zombie's file and the include site.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Template.h"

namespace mf {

struct IncludeSite {
  std::string prefix;       // path prefix of the copied nodes
  std::string file;         // the nested template's file
  std::string siteFile;     // the file holding the include
  std::string sitePointer;  // the including node, in siteFile
};

struct ExpandedTemplate {
  Template tmpl;
  int height = 1;  // object levels, the root being 1
  std::vector<IncludeSite> includes;
  // Reader path of a value that an override replaced -> the override's path.
  std::map<std::string, std::string> overridden;
};

struct SourceDoc {
  std::string file;  // as shown in errors
  std::string name;  // template or scene name
  nlohmann::json doc;
};

class TemplateExpander {
 public:
  // Template sources by template name; they must outlive the expander.
  explicit TemplateExpander(std::map<std::string, const SourceDoc*> templates);

  // Expands (once) the named template and what it nests.
  ExpandedTemplate& Expand(const std::string& name);
  // A root object of a scene: a tree of its own ("@" paths start at it).
  std::unique_ptr<ExpandedTemplate> ExpandSceneRoot(const SourceDoc& scene, const nlohmann::json& node,
                                                    const std::string& pointer);
  // The expanded templates, by name.
  std::map<std::string, std::unique_ptr<ExpandedTemplate>> Take() { return std::move(done_); }

 private:
  struct Tree;
  TemplateNode ExpandTree(Tree& tree, const nlohmann::json& j, const std::string& pointer,
                          const std::string& defaultName);
  void ExpandIncludes(const nlohmann::json& j, const std::string& pointer, int depth);
  TemplateNode ExpandNode(Tree& tree, const nlohmann::json& j, const std::string& pointer,
                          const std::string& parentPath, int depth, const std::string& defaultName);
  ExpandedTemplate& Nested(const std::string& name, const std::string& pointer);
  void ApplyOverrides(Tree& tree, TemplateNode& instance, const nlohmann::json& overrides,
                      const std::string& pointer, const std::string& templateName);

  std::map<std::string, const SourceDoc*> sources_;
  std::map<std::string, std::unique_ptr<ExpandedTemplate>> done_;
  std::vector<std::string> stack_;  // templates being expanded, outermost first
};

// "~" -> "~0", "/" -> "~1": a key as one JSON pointer step.
std::string EscapePointer(const std::string& key);

}  // namespace mf
