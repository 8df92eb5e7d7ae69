#pragma once
// A content load failure, located for a designer: the file, the place in it (a
// JSON pointer such as "/components/1/speed", or "line 3, column 5" for a syntax
// error), the reason, and for content that came in through a nested template the
// include sites that brought it in. what() reads
//   assets/templates/zombie.json: /components/1/speed: expected float, found string
#include <stdexcept>
#include <string>

namespace mf {

class ContentLoadError : public std::runtime_error {
 public:
  ContentLoadError(std::string file, std::string path, std::string reason, std::string includedFrom = {});

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }
  // "assets/templates/village.json: /children/2" (innermost first, ", "-joined) or "".
  const std::string& includedFrom() const { return includedFrom_; }

 private:
  std::string file_, path_, reason_, includedFrom_;
};

}  // namespace mf
