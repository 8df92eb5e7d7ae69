#include "platform/core/Log.h"

#include <cstdio>
#include <map>

namespace mf {
namespace {
struct LogState {
  bool echo = true;
  int nextToken = 1;
  std::map<int, Log::Sink> sinks;
};
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
  auto& s = State();
  if (s.echo) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
  }
  // Copy: a sink may remove itself while we iterate.
  auto sinks = s.sinks;
  for (auto& [token, sink] : sinks) sink(level, line);
}

void Log::SetEcho(bool echo) { State().echo = echo; }
bool Log::Echo() { return State().echo; }

int Log::AddSink(Sink sink) {
  auto& s = State();
  int token = s.nextToken++;
  s.sinks[token] = std::move(sink);
  return token;
}

void Log::RemoveSink(int token) { State().sinks.erase(token); }

LogCapture::LogCapture(bool silence) : previousEcho_(Log::Echo()) {
  if (silence) Log::SetEcho(false);
  token_ = Log::AddSink([this](LogLevel, std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
  Log::RemoveSink(token_);
  Log::SetEcho(previousEcho_);
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

std::string LogCapture::Text() const {
  std::string t;
  for (auto& l : lines_) t += l + "\n";
  return t;
}

}  // namespace mf
