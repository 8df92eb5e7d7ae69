#include "platform/input/InputTimeline.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace mf {
namespace {
InputTimeline::TargetLocator& Locator() {
  static InputTimeline::TargetLocator l;
  return l;
}
}  // namespace

void InputTimeline::SetTargetLocator(TargetLocator locator) { Locator() = std::move(locator); }

std::vector<TimelineEvent> InputTimeline::Parse(const std::string& text, const std::string& fileName) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text, nullptr, true, true);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(fileName + ": " + e.what());
  }
  const nlohmann::json& list = doc.is_object() && doc.contains("events") ? doc["events"] : doc;
  if (!list.is_array()) throw std::runtime_error(fileName + ": expected an array of events or {\"events\": [...]}");
  std::vector<TimelineEvent> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& j = list[i];
    auto fail = [&](const std::string& why) -> std::runtime_error {
      return std::runtime_error(fileName + ": /events/" + std::to_string(i) + ": " + why);
    };
    if (!j.is_object()) throw fail("expected an object");
    if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0) throw fail("\"t\" must be a number >= 0");
    if (!j.contains("type") || !j["type"].is_string()) throw fail("\"type\" is missing");
    TimelineEvent te;
    te.t = j["t"].get<float>();
    std::string type = j["type"];
    auto key = [&]() {
      if (!j.contains("key") || !j["key"].is_string()) throw fail("\"key\" is missing");
      auto k = KeyFromName(j["key"].get<std::string>());
      if (!k) throw fail("unknown key \"" + j["key"].get<std::string>() + "\"");
      return *k;
    };
    auto pos = [&]() {
      if (!j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number())
        throw fail("\"x\" and \"y\" pixel positions are needed");
      return Vector2{j["x"].get<float>(), j["y"].get<float>()};
    };
    int finger = j.value("finger", 0);
    using T = InputEvent::Type;
    if (type == "key_down" || type == "key_up" || type == "key_press") {
      te.event.type = type == "key_up" ? T::KeyUp : T::KeyDown;
      te.event.key = key();
      te.releaseNextFrame = type == "key_press";
    } else if (type == "finger_down" || type == "finger_move" || type == "finger_up" || type == "tap") {
      te.event.type = type == "finger_move" ? T::FingerMove : type == "finger_up" ? T::FingerUp : T::FingerDown;
      te.event.finger = finger;
      if (type == "tap" && j.contains("target")) {
        if (!j["target"].is_string()) throw fail("\"target\" must be an interface element path");
        te.target = j["target"].get<std::string>();
      } else {
        te.event.position = pos();
      }
      te.releaseNextFrame = type == "tap";
    } else {
      throw fail("unknown event type \"" + type + "\"");
    }
    out.push_back(te);
  }
  std::stable_sort(out.begin(), out.end(), [](const TimelineEvent& a, const TimelineEvent& b) { return a.t < b.t; });
  return out;
}

std::vector<TimelineEvent> InputTimeline::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open the input timeline");
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path);
}

void InputTimeline::SetEvents(std::vector<TimelineEvent> events) {
  events_ = std::move(events);
  next_ = 0;
  releases_.clear();
}

void InputTimeline::BeginFrame() {
  auto& input = engine_.GetSystem<InputSystem>();
  for (auto& r : releases_) input.Enqueue(r);
  releases_.clear();
  const float now = Time::unscaledTime + 1e-5f;
  while (next_ < events_.size() && events_[next_].t <= now) {
    TimelineEvent te = events_[next_++];
    if (!te.target.empty()) {
      std::optional<Vector2> p = Locator() ? Locator()(te.target) : std::nullopt;
      if (!p) {
        Log::ErrorF("input timeline: no interface element \"", te.target, "\" to tap at t = ", te.t);
        continue;
      }
      te.event.position = *p;
    }
    input.Enqueue(te.event);
    if (te.releaseNextFrame) {
      InputEvent up = te.event;
      up.type = te.event.type == InputEvent::Type::KeyDown ? InputEvent::Type::KeyUp : InputEvent::Type::FingerUp;
      releases_.push_back(up);
    }
  }
}

}  // namespace mf
