#pragma once
// The automation driver: one JSON command per line in, one JSON reply per line out, so a
// tester (or an end-to-end test) can play the game exactly as a person would. Every reply has
// "ok": true, or "ok": false with an "error". The game advances only on "step".
//
// The app registers the commands that reach the rest of the game (click, joystick, ads,
// share, ...) and adds fields to "find" replies; a command nobody registered answers with a
// clear error.
#include <functional>
#include <glm/glm.hpp>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

namespace tov {

class GameObject;

class Driver {
 public:
  using Json = nlohmann::json;
  using Command = std::function<Json(const Json& request)>;
  using Inspector = std::function<void(GameObject& object, Json& reply)>;
  using Mover = std::function<bool(GameObject& object, const glm::vec3& position)>;

  // Advances one frame of `dt` seconds (the app renders too when it has a window).
  using FrameStepper = std::function<void(double dt)>;

  explicit Driver(FrameStepper stepper);

  // Registration is process-wide and idempotent by name.
  static void RegisterCommand(const std::string& name, Command command);
  static void AddInspector(const std::string& name, Inspector inspector);
  // Teleport hooks: the first that returns true handled the move (controllers, agents warp).
  static void AddMover(const std::string& name, Mover mover);

  // Handles one parsed command.
  Json Handle(const Json& request);
  // Handles one line of text; a malformed line gets an error reply.
  std::string HandleLine(const std::string& line);
  // Reads commands until "quit" or end of input. Returns when the session ends.
  void Run(std::istream& in, std::ostream& out);

  bool quitRequested() const { return quit_; }
  static constexpr double kFrameStep = 1.0 / 60.0;
  // The "dt" a step may ask for, in seconds.
  static constexpr double kMinimumStep = 1e-4;
  static constexpr double kMaximumStep = 1.0;

  // Finds by "name" (first match in hierarchy order, active or not) or by "path".
  static GameObject* Resolve(const Json& request, std::string* error);

 private:
  Json HandleUnguarded(const Json& request);
  FrameStepper stepper_;
  bool quit_ = false;
};

}  // namespace tov
