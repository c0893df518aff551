#include "platform/automation/driver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>

#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"

namespace tov {

using Json = Driver::Json;

namespace {

struct Registry {
  std::map<std::string, Driver::Command> commands;
  std::vector<std::pair<std::string, Driver::Inspector>> inspectors;
  std::vector<std::pair<std::string, Driver::Mover>> movers;
};

Registry& Reg() {
  static Registry r;
  return r;
}

Json Vec(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }

Json Fail(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

// Commands that belong to parts of the game registered later, with what they need.
const std::map<std::string, std::string>& Pending() {
  static const std::map<std::string, std::string> m = {
      {"click", "the user interface"},
      {"joystick", "the on-screen joysticks"},
      {"key", "keyboard input"},
      {"type", "the user interface's text input"},
      {"dropdown", "the user interface's drop-down"},
      {"screenshot", "a window (run without --headless)"},
  };
  return m;
}

bool ReadVec3(const Json& j, glm::vec3* out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[static_cast<std::size_t>(i)].is_number()) return false;
    (*out)[i] = j[static_cast<std::size_t>(i)].get<float>();
  }
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}

// Whether the request names an object at all (by a string "name" or "path").
bool HasTarget(const Json& request) {
  return (request.contains("path") && request["path"].is_string()) ||
         (request.contains("name") && request["name"].is_string());
}

}  // namespace

Driver::Driver(FrameStepper stepper) : stepper_(std::move(stepper)) {}

void Driver::RegisterCommand(const std::string& name, Command command) {
  Reg().commands[name] = std::move(command);
}

void Driver::AddInspector(const std::string& name, Inspector inspector) {
  for (auto& [n, i] : Reg().inspectors)
    if (n == name) return;
  Reg().inspectors.emplace_back(name, std::move(inspector));
}

void Driver::AddMover(const std::string& name, Mover mover) {
  for (auto& [n, m] : Reg().movers)
    if (n == name) return;
  Reg().movers.emplace_back(name, std::move(mover));
}

GameObject* Driver::Resolve(const Json& request, std::string* error) {
  GameObject* go = nullptr;
  if (request.contains("path") && request["path"].is_string()) {
    go = FindByPath(request["path"].get<std::string>());
    if (!go && error) *error = "no object at path '" + request["path"].get<std::string>() + "'";
  } else if (request.contains("name") && request["name"].is_string()) {
    go = FindAnyObject(request["name"].get<std::string>());
    if (!go && error) *error = "no object named '" + request["name"].get<std::string>() + "'";
  } else if (error) {
    *error = "give \"name\" or \"path\" as a string";
  }
  return go;
}

Json Driver::Handle(const Json& request) {
  try {
    return HandleUnguarded(request);
  } catch (const std::exception& e) {
    // A wrongly typed field, for instance: the session goes on.
    return Fail(std::string("bad command: ") + e.what());
  } catch (...) {
    return Fail("bad command: unknown failure");
  }
}

Json Driver::HandleUnguarded(const Json& request) {
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string())
    return Fail("a command is a JSON object with a string \"cmd\"");
  const std::string cmd = request["cmd"].get<std::string>();
  Json reply{{"ok", true}};

  if (cmd == "scene") {
    reply["scene"] = SceneManager::ActiveSceneName();
    reply["frame"] = Time::frameCount;
    reply["time"] = Time::time;
    reply["timeScale"] = Time::timeScale;
    return reply;
  }
  if (cmd == "step") {
    long frames = request.value("frames", 1L);
    double dt = request.contains("dt") && request["dt"].is_number() ? request["dt"].get<double>()
                                                                    : kFrameStep;
    if (frames < 0 || frames > 1000000) return Fail("\"frames\" must be between 0 and 1000000");
    if (!(dt > 0 && dt <= 1.0)) return Fail("\"dt\" must be in (0, 1] seconds");
    // The cap on frame time guards against real stalls; a step the tester asks for is
    // taken as given.
    const float cap = Time::maximumDeltaTime;
    Time::maximumDeltaTime = std::max(cap, static_cast<float>(dt));
    for (long i = 0; i < frames && !quit_; ++i) stepper_(dt);
    Time::maximumDeltaTime = cap;
    reply["frame"] = Time::frameCount;
    reply["time"] = Time::time;
    return reply;
  }
  if (cmd == "find") {
    std::string error;
    GameObject* go = Resolve(request, &error);
    if (!go && !HasTarget(request)) return Fail(error);
    reply["found"] = go != nullptr;
    if (!go) return reply;
    Transform* t = go->transform();
    reply["name"] = go->name;
    reply["path"] = PathOf(go);
    reply["active"] = go->activeSelf();
    reply["activeInHierarchy"] = go->activeInHierarchy();
    reply["layer"] = LayerMask::LayerToName(go->layer);
    reply["tag"] = go->tag;
    reply["position"] = Vec(t->position());
    reply["localScale"] = Vec(t->localScale());
    reply["eulerAngles"] = Vec(t->eulerAngles());
    reply["childCount"] = t->childCount();
    Json children = Json::array();
    for (Transform* c : t->children()) children.push_back(c->gameObject()->name);
    reply["children"] = children;
    for (auto& [name, inspect] : Reg().inspectors)
      World::Guard(name.c_str(), [&] { inspect(*go, reply); });
    for (const auto& component : go->components()) {
      const char* name = component->ReportName();
      if (!name) continue;
      Json fields = Json::object();
      World::Guard(name, [&] { component->Report(fields); });
      reply[name] = std::move(fields);
    }
    return reply;
  }
  if (cmd == "move") {
    std::string error;
    GameObject* go = Resolve(request, &error);
    if (!go) return Fail(error);
    glm::vec3 p;
    if (!request.contains("position") || !ReadVec3(request["position"], &p))
      return Fail("\"position\" must be [x, y, z]");
    bool handled = false;
    for (auto& [name, mover] : Reg().movers)
      if (!handled) World::Guard(name.c_str(), [&] { handled = mover(*go, p); });
    if (!handled) go->transform()->position(p);
    return reply;
  }
  if (cmd == "log") {
    long since = request.value("since", 0L);
    if (since < 0) return Fail("\"since\" must be 0 or more");
    std::size_t next = 0;
    reply["lines"] = Debug::Lines(static_cast<std::size_t>(since), &next);
    reply["next"] = next;
    return reply;
  }
  if (cmd == "clock") {
    if (request.contains("shift_seconds")) {
      if (!request["shift_seconds"].is_number()) return Fail("\"shift_seconds\" must be a number");
      Clock::Shift(request["shift_seconds"].get<double>());
    }
    reply["now"] = Clock::NowText();
    return reply;
  }
  if (cmd == "seed") {
    if (!request.contains("value") || !request["value"].is_number_integer())
      return Fail("\"value\" must be an integer");
    Random::InitState(static_cast<std::uint64_t>(request["value"].get<std::int64_t>()));
    return reply;
  }
  if (cmd == "prefs") {
    if (!request.contains("key") || !request["key"].is_string())
      return Fail("\"key\" must be a string");
    std::string key = request["key"].get<std::string>();
    reply["exists"] = Prefs::HasKey(key);
    reply["int"] = Prefs::GetInt(key, 0);
    reply["string"] = Prefs::GetString(key, "");
    return reply;
  }
  if (cmd == "prefs_set") {
    if (!request.contains("key") || !request["key"].is_string())
      return Fail("\"key\" must be a string");
    std::string key = request["key"].get<std::string>();
    if (request.contains("int") && request["int"].is_number_integer()) {
      const auto value = request["int"].get<std::int64_t>();
      if (value < INT_MIN || value > INT_MAX || (value < 0 && request["int"].is_number_unsigned()))
        return Fail("\"int\" must fit in 32 bits");
      Prefs::SetInt(key, static_cast<int>(value));
    } else if (request.contains("string") && request["string"].is_string())
      Prefs::SetString(key, request["string"].get<std::string>());
    else
      return Fail("give \"int\" (an integer) or \"string\"");
    return reply;
  }
  if (cmd == "prefs_delete") {
    if (!request.contains("key") || !request["key"].is_string())
      return Fail("\"key\" must be a string");
    Prefs::DeleteKey(request["key"].get<std::string>());
    return reply;
  }
  if (cmd == "quit") {
    // Saved before the answer, so a tester that stops the process on reading it loses nothing.
    reply["saved"] = Prefs::Save();
    quit_ = true;
    return reply;
  }
  if (auto it = Reg().commands.find(cmd); it != Reg().commands.end()) {
    try {
      Json r = it->second(request);
      if (!r.contains("ok")) r["ok"] = true;
      return r;
    } catch (const std::exception& e) {
      return Fail(std::string("command failed: ") + e.what());
    } catch (...) {
      return Fail("command failed: unknown failure");
    }
  }
  if (auto it = Pending().find(cmd); it != Pending().end())
    return Fail("\"" + cmd + "\" needs " + it->second + ", which this build does not have yet");
  return Fail("unknown command \"" + cmd + "\"");
}

std::string Driver::HandleLine(const std::string& line) {
  Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded()) return Fail("malformed JSON").dump();
  return Handle(request).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Driver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  while (!quit_ && std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    out << HandleLine(line) << '\n';
    out.flush();
  }
}

}  // namespace tov
