#include "platform/content/ContentError.h"

namespace mf {
namespace {
std::string Format(const std::string& file, const std::string& path, const std::string& reason,
                   const std::string& includedFrom) {
  std::string s = file;
  if (!path.empty()) s += ": " + path;
  s += ": " + reason;
  if (!includedFrom.empty()) s += " (in " + includedFrom + ")";
  return s;
}
}  // namespace

ContentLoadError::ContentLoadError(std::string file, std::string path, std::string reason, std::string includedFrom)
    : std::runtime_error(Format(file, path, reason, includedFrom)),
      file_(std::move(file)),
      path_(std::move(path)),
      reason_(std::move(reason)),
      includedFrom_(std::move(includedFrom)) {}

}  // namespace mf
