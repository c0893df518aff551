/*
 * Turns lines of JSON into actions on the running game and into JSON replies. Run reads a line,
 * HandleLine parses it and refuses repeated fields, Handle turns exceptions into error replies,
 * and HandleUnguarded carries the command out. Built-in commands are compared first, then those in
 * the registry, then a table of names that just explain what they need. The registry is shared by
 * the whole process, while the quit flag belongs to one Driver and ends both its reading loop and
 * a running step.
 */
#include "platform/automation/driver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <set>

#include "platform/core/data_sync.h"
#include "platform/core/engine.h"
#include "platform/core/result.h"
#include "platform/prefs/prefs.h"

namespace tov {

using Json = Driver::Json;

namespace {

// Commands are looked up by name, so a map serves. Inspectors and movers run in the order they
// were added, so they are kept in vectors.
struct Registry {
  std::map<std::string, Driver::Command> commands;
  std::vector<std::pair<std::string, Driver::Inspector>> inspectors;
  std::vector<std::pair<std::string, Driver::Mover>> movers;
};

// Built on first use, so code that registers during static initialisation finds it ready whatever
// order the source files are initialised in.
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

// On failure `out` may already hold some of the components, so callers must use it only after a
// true result.
bool ReadVec3(const Json& j, glm::vec3* out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[static_cast<std::size_t>(i)].is_number()) return false;
    (*out)[i] = j[static_cast<std::size_t>(i)].get<float>();
  }
  // Checked after the conversion because a valid JSON number such as 1e300 is too large for a
  // float and turns infinite.
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}

// A whole number in [lo, hi] under `field`, or `fallback` when the field is absent. Floats
// with no fraction (60.0) count as whole; anything else is refused before it is converted.
Result<long> WholeNumber(const Json& request, const char* field, long fallback, long lo, long hi) {
  const std::string range = "\"" + std::string(field) + "\" must be a whole number from " +
                            std::to_string(lo) + " to " + std::to_string(hi);
  if (!request.contains(field)) return fallback;
  const Json& j = request[field];
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // too, so this test must come first: read as signed, a value above the 64-bit signed maximum
  // would turn negative. Only hi is compared, which is enough while lo is 0, as in the calls
  // below.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(hi)) return Result<long>::Fail(range);
    return static_cast<long>(v);
  }
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < lo || v > hi) return Result<long>::Fail(range);
    return static_cast<long>(v);
  }
  if (j.is_number_float()) {
    const double v = j.get<double>();
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) || v != std::floor(v))
      return Result<long>::Fail(range);
    return static_cast<long>(v);
  }
  return Result<long>::Fail(range);
}

// The JSON parser keeps the last of a field given twice; a tester who wrote a field twice
// meant one of them, so such a line is refused rather than guessed at.
class DuplicateFields {
 public:
  // Called by the parser as it reads. Returning true keeps every value, so the check watches the
  // parse without changing its result.
  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      // One key set per open object, so a name may recur at different levels:
      // {"a":{"x":1},"b":{"x":2}} passes, while {"x":1,"x":2} is caught.
      case E::object_start: open_.emplace_back(); break;
      case E::object_end:
        if (!open_.empty()) open_.pop_back();
        break;
      case E::key:
        // insert().second is false when the key was already in the innermost object's set. Once a
        // duplicate is recorded, later keys are no longer examined, so the first one is the one
        // reported.
        if (!open_.empty() && parsed.is_string() && duplicate_.empty() &&
            !open_.back().insert(parsed.get<std::string>()).second)
          duplicate_ = parsed.get<std::string>();
        break;
      case E::array_start:
      case E::array_end:
      case E::value: break;
    }
    return true;
  }
  // The first field given twice, or empty.
  const std::string& duplicate() const { return duplicate_; }

 private:
  std::vector<std::set<std::string>> open_;  // the keys of each object being read
  std::string duplicate_;
};

// Whether the request names an object at all (by a string "name" or "path").
bool HasTarget(const Json& request) {
  return (request.contains("path") && request["path"].is_string()) ||
         (request.contains("name") && request["name"].is_string());
}

}  // namespace

Driver::Driver(FrameStepper stepper) : stepper_(std::move(stepper)) {}

// A second registration under the same name replaces the first, unlike inspectors and movers,
// where the first stays.
void Driver::RegisterCommand(const std::string& name, Command command) {
  Reg().commands[name] = std::move(command);
}

// A repeated name is dropped, so running the same setup twice does not run the inspector twice for
// each "find".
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

// A string "path" wins over "name" when both are given, and a "path" of another type is passed
// over in favour of "name". Returns null when nothing matches; `error` may be null if the caller
// does not want the reason.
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

// Whatever a command changed before it threw stays changed; only the reply becomes an error.
Json Driver::Handle(const Json& request) {
  try {
    return HandleUnguarded(request);
  } catch (...) {
    // A wrongly typed field, for instance: the session goes on.
    return Fail("bad command: " + CurrentExceptionText());
  }
}

Json Driver::HandleUnguarded(const Json& request) {
  // The order matters here and in the checks below: operator[] on a const Json needs an object
  // that has the key, so is_object and contains must come first.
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
    // Zero frames is allowed: nothing advances and the reply gives the current frame and time.
    const Result<long> frames = WholeNumber(request, "frames", 1, 0, 1000000);
    if (!frames) return Fail(frames.error());
    double dt = kFrameStep;
    if (request.contains("dt")) {
      if (!request["dt"].is_number()) return Fail("\"dt\" must be a number of seconds");
      dt = request["dt"].get<double>();
    }
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(dt >= kMinimumStep && dt <= kMaximumStep))
      return Fail("\"dt\" must be from 0.0001 to 1 seconds");
    // The caps on frame time and on fixed steps guard against real stalls; a step the
    // tester asks for is taken as given, physics included.
    const float timeCap = Time::maximumDeltaTime;
    const int stepCap = Time::maximumFixedSteps;
    // Game time per frame grows with timeScale, and so does the number of fixed steps. The scale
    // is read once, before the first frame, and values below 1 count as 1.
    const double scaled = dt * std::clamp(static_cast<double>(Time::timeScale), 1.0, 100.0);
    Time::maximumDeltaTime = std::max(timeCap, static_cast<float>(dt));
    // With dt 0.5, timeScale 2 and fixedDeltaTime 0.25, scaled is 1.0, which takes 4 fixed steps,
    // so the cap becomes at least 5. Both caps are raised if needed and not lowered.
    Time::maximumFixedSteps =
        std::max(stepCap, static_cast<int>(std::ceil(scaled / Time::fixedDeltaTime)) + 1);
    // quit_ is tested before each frame, so a quit handled during a step ends the loop early.
    for (long i = 0; i < frames.value() && !quit_; ++i) stepper_(dt);
    Time::maximumDeltaTime = timeCap;
    Time::maximumFixedSteps = stepCap;
    reply["frame"] = Time::frameCount;
    reply["time"] = Time::time;
    return reply;
  }
  if (cmd == "find") {
    std::string error;
    GameObject* go = Resolve(request, &error);
    // A search that finds nothing is a valid answer, "ok" with "found" false, so a tester can
    // check that an object is gone. It is an error only when the request names no target.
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
    // Pairs, not structured bindings: clang 14 cannot capture those in a lambda.
    for (auto& entry : Reg().inspectors)
      Guard(entry.first.c_str(), [&] { entry.second(*go, reply); });
    // Components report after the inspectors, each into its own object under its report name. A
    // later entry with the same name replaces the earlier one, and a component without a report
    // name is left out.
    for (const auto& component : go->components()) {
      const char* name = component->ReportName();
      if (!name) continue;
      Json fields = Json::object();
      Guard(name, [&] { component->Report(fields); });
      reply[name] = std::move(fields);
    }
    return reply;
  }
  if (cmd == "move") {
    std::string error;
    GameObject* go = Resolve(request, &error);
    // Unlike "find", a missing object is an error here, since there is nothing to move.
    if (!go) return Fail(error);
    glm::vec3 p;
    if (!request.contains("position") || !ReadVec3(request["position"], &p))
      return Fail("\"position\" must be [x, y, z]");
    // Movers are asked in order until one returns true. The flag changes only when a mover
    // returns, so if none takes the object the transform is set directly.
    bool handled = false;
    for (auto& entry : Reg().movers)
      if (!handled) Guard(entry.first.c_str(), [&] { handled = entry.second(*go, p); });
    if (!handled) go->transform()->position(p);
    return reply;
  }
  if (cmd == "log") {
    // The lower bound of 0 matters because the value is cast to an unsigned size below, where a
    // negative number would become huge.
    const Result<long> since = WholeNumber(request, "since", 0, 0, LONG_MAX);
    if (!since) return Fail(since.error());
    std::size_t next = 0;
    reply["lines"] = Debug::Lines(static_cast<std::size_t>(since.value()), &next);
    reply["next"] = next;
    return reply;
  }
  if (cmd == "clock") {
    if (request.contains("shift_seconds")) {
      if (!request["shift_seconds"].is_number()) return Fail("\"shift_seconds\" must be a number");
      // Shifts add up: 3600 sent twice moves the clock two hours, and -3600 takes one back. A
      // refused shift leaves the clock as it was. Without the field the command just reports the
      // time.
      if (Status shifted = Clock::Shift(request["shift_seconds"].get<double>()); !shifted)
        return Fail(shifted.error());
    }
    reply["now"] = Clock::NowText();
    return reply;
  }
  if (cmd == "seed") {
    if (!request.contains("value") || !request["value"].is_number_integer())
      return Fail("\"value\" must be an integer");
    // Negative seeds are accepted and wrap to the unsigned range, so -1 becomes 2^64 - 1. A float
    // such as 5.0 was refused above.
    Random::InitState(static_cast<std::uint64_t>(request["value"].get<std::int64_t>()));
    return reply;
  }
  if (cmd == "prefs") {
    if (!request.contains("key") || !request["key"].is_string())
      return Fail("\"key\" must be a string");
    std::string key = request["key"].get<std::string>();
    // Needed beside the values, since a stored 0 or empty string looks the same as the fallbacks
    // passed below.
    reply["exists"] = Prefs::HasKey(key);
    reply["int"] = Prefs::GetInt(key, 0);
    reply["string"] = Prefs::GetString(key, "");
    return reply;
  }
  if (cmd == "prefs_set") {
    if (!request.contains("key") || !request["key"].is_string())
      return Fail("\"key\" must be a string");
    std::string key = request["key"].get<std::string>();
    // An integer "int" wins when both fields are given. An "int" of another type is passed over if
    // there is a string "string".
    if (request.contains("int") && request["int"].is_number_integer()) {
      const auto value = request["int"].get<std::int64_t>();
      // A number above the 64-bit signed maximum wraps when read as signed: 18446744073709551615
      // becomes -1 and would pass the range test. A negative value from an unsigned number reveals
      // that.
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
  if (cmd == "storage") {
    // Taken once, so "copies" and "failed" come from the same snapshot.
    const CopyQueue::Counts counts = DataSync::Counts();
    reply["store"] = DataSync::NameOf(DataSync::Where());
    reply["kept"] = DataSync::AllKept();
    reply["copies"] = counts.started;
    reply["failed"] = counts.failed;
    return reply;
  }
  if (cmd == "quit") {
    // Saved before the answer, so a tester that stops the process on reading it loses nothing.
    const bool saved = Prefs::Save();
    reply["saved"] = saved;
    // In the browser the copy into IndexedDB follows after the answer; `storage` tells when.
    reply["kept"] = saved && DataSync::AllKept();
    // Set even when saving failed, so the session ends either way and "saved" carries the outcome.
    // Run still writes this reply before it tests the flag.
    quit_ = true;
    return reply;
  }
  // Reached after all built-in names, so a command registered as "step", say, would not run.
  if (auto it = Reg().commands.find(cmd); it != Reg().commands.end()) {
    try {
      Json r = it->second(request);
      // A handler may leave out "ok" or return a null Json, which becomes {"ok":true} here. An
      // "ok" it set itself is kept, so it can report its own failure.
      if (!r.contains("ok")) r["ok"] = true;
      return r;
    } catch (...) {
      return Fail("command failed: " + CurrentExceptionText());
    }
  }
  // Looked up after the registry, so once such a command is registered its entry here no longer
  // has an effect.
  if (auto it = Pending().find(cmd); it != Pending().end())
    return Fail("\"" + cmd + "\" needs " + it->second + ", which this build does not have yet");
  return Fail("unknown command \"" + cmd + "\"");
}

std::string Driver::HandleLine(const std::string& line) {
  DuplicateFields duplicates;
  // The last argument turns parse exceptions off; malformed text comes back as a discarded value.
  Json request = Json::parse(
      line,
      [&duplicates](int depth, Json::parse_event_t event, Json& parsed) {
        return duplicates(depth, event, parsed);
      },
      false);
  // Tested before the duplicate check, so a line that breaks off after a repeated field is
  // reported as malformed.
  if (request.is_discarded()) return Fail("malformed JSON").dump();
  if (!duplicates.duplicate().empty())
    return Fail("the field \"" + duplicates.duplicate() + "\" is given twice")
        .dump(-1, ' ', false, Json::error_handler_t::replace);
  // Names and log text may hold invalid UTF-8, on which dump would throw by default, outside
  // Handle's try block; replacing the bad bytes keeps the session alive. The indent of -1 keeps
  // the reply on one line, as line breaks inside strings are escaped.
  return Handle(request).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Driver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  // quit_ is tested before getline, so after "quit" the loop ends without waiting for another
  // line.
  while (!quit_ && std::getline(in, line)) {
    // Blank lines get no reply. The \r covers input with Windows line endings.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    out << HandleLine(line) << '\n';
    // The other side may wait for this reply before it sends its next command; left in the buffer,
    // it would stall both.
    out.flush();
  }
}

}  // namespace tov
