#pragma once
// Engine log: one line per call, to stderr and to any capture a test installs.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Write(LogLevel level, std::string_view line);
  static void Info(std::string_view line) { Write(LogLevel::Info, line); }
  static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
  static void Error(std::string_view line) { Write(LogLevel::Error, line); }

  // Streams the arguments into one line.
  template <class... A>
  static void InfoF(const A&... a) { Info(Join(a...)); }
  template <class... A>
  static void WarningF(const A&... a) { Warning(Join(a...)); }
  template <class... A>
  static void ErrorF(const A&... a) { Error(Join(a...)); }

  // Silences stderr echo (tests, benchmarks); captures still receive lines.
  static void SetEcho(bool echo);
  static bool Echo();

  // Returns a token for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int token);

  template <class... A>
  static std::string Join(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    return s.str();
  }
};

// Collects log lines while alive: tests assert on what was logged.
class LogCapture {
 public:
  explicit LogCapture(bool silence = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  std::string Text() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  int token_ = 0;
  bool previousEcho_ = true;
};

}  // namespace mf
