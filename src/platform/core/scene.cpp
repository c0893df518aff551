/*
 * Registers scenes by name and switches between them, either at the end of a frame or after a
 * background load. Both ways pick a loader through BeginLoad, run it, and hand its result to
 * Activate, which clears the old scene and calls the builder. LoadScene only records a request for
 * RunRequestedLoad; LoadSceneAsync runs the loader on its own thread and leaves the switch to
 * ActivateFinishedLoads. The shared SceneState is used by the main thread, while a worker touches
 * only its AsyncOperation.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/guard.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace tov {

namespace {

// There is one slot for a requested scene, so a later LoadScene in the same frame replaces the
// earlier one. The requested fields count only while hasRequest is true.
struct SceneState {
  std::map<std::string, SceneDefinition> definitions;
  std::string active;
  std::string requested;
  SceneLoader requestedLoader;
  bool hasRequest = false;
  std::vector<std::shared_ptr<AsyncOperation>> loading;
};

SceneState& State() {
  static SceneState s;
  return s;
}

}  // namespace

void LoadProgress::Report(float fraction) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  float current = value_.load();
  // A failed exchange reloads current, so the loop ends once the value is stored or another report
  // is already as high.
  while (fraction > current && !value_.compare_exchange_weak(current, fraction)) {
  }
}

AsyncOperation::~AsyncOperation() {
  // Destroying a joinable std::thread ends the process, so dropping the last reference waits for
  // the loader.
  if (worker_.joinable()) worker_.join();
}

float AsyncOperation::progress() const {
  if (done_.load()) return 1.0f;
  // The heavy part fills 0..0.9; activation takes the rest.
  return 0.9f * loadProgress_.value();
}

void SceneManager::Register(const std::string& name, SceneDefinition definition) {
  State().definitions[name] = std::move(definition);
}

void SceneManager::Register(const std::string& name, std::function<void()> build) {
  SceneDefinition d;
  d.build = [build = std::move(build)](std::shared_ptr<void>) { build(); };
  Register(name, std::move(d));
}

bool SceneManager::IsRegistered(const std::string& name) {
  return State().definitions.count(name) > 0;
}

namespace {

// The heavy part of a load of `def` asked for now.
SceneLoader BeginLoad(const SceneDefinition& def) {
  if (!def.beginLoad) return def.prepare;
  SceneLoader loader;
  Guard("scene load", [&] { loader = def.beginLoad(); });
  return loader;
}

}  // namespace

const std::string& SceneManager::ActiveSceneName() { return State().active; }

void SceneManager::LoadScene(const std::string& name) {
  if (!IsRegistered(name)) {
    Debug::Log("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  State().requested = name;
  State().requestedLoader = BeginLoad(State().definitions[name]);
  State().hasRequest = true;
}

namespace {

void Activate(const std::string& name, std::shared_ptr<void> prepared) {
  SceneState& s = State();
  World::Get().DestroySceneObjects(false);
  // Set before the build, so the builder already sees the new name.
  s.active = name;
  const SceneDefinition& def = s.definitions[name];
  ConstructionScope scope;
  if (def.build) Guard("scene builder", [&] { def.build(std::move(prepared)); });
}

}  // namespace

void SceneManager::RunRequestedLoad() {
  SceneState& s = State();
  if (!s.hasRequest) return;
  // The request is taken out whole before anything runs, so a LoadScene made by the builder is
  // kept for the next call.
  s.hasRequest = false;
  std::string name = s.requested;
  const SceneLoader loader = std::move(s.requestedLoader);
  s.requestedLoader = nullptr;
  // The old scene goes before the new one is prepared, not after: a level's meshes and
  // navmesh are megabytes, and both levels alive at once set the process's peak memory.
  // Preparation is pure data (it runs on a worker for async loads), so it never needs them.
  World::Get().DestroySceneObjects(false);
  std::shared_ptr<void> prepared;
  if (loader) {
    LoadProgress progress;
    Guard("scene preparation", [&] { prepared = loader(progress); });
  }
  Activate(name, std::move(prepared));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = name;
  if (!IsRegistered(name)) {
    Debug::Log("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return op;  // never completes, like a load that cannot start
  }
  SceneLoader prepare = BeginLoad(State().definitions[name]);
  AsyncOperation* raw = op.get();
  if (prepare) {
    // The thread gets a raw pointer: a shared one could make the worker drop the last reference
    // and join itself. The destructor's join keeps raw valid. Storing prepared_ last publishes
    // result_ to the main thread.
    raw->worker_ = std::thread([raw, prepare] {
      Guard("a scene's background load", [&] { raw->result_ = prepare(raw->loadProgress_); });
      raw->loadProgress_.Report(1.0f);
      raw->prepared_.store(true);
    });
  } else {
    raw->loadProgress_.Report(1.0f);
    raw->prepared_.store(true);
  }
  State().loading.push_back(op);
  return op;
}

void SceneManager::ActivateFinishedLoads() {
  SceneState& s = State();
  if (s.loading.empty()) return;
  std::vector<std::shared_ptr<AsyncOperation>> ready;
  for (auto& op : s.loading)
    if (op->prepared_.load()) ready.push_back(op);
  if (ready.empty()) return;
  std::erase_if(s.loading,
                [](const std::shared_ptr<AsyncOperation>& op) { return op->prepared_.load(); });
  for (auto& op : ready) {
    if (op->worker_.joinable()) op->worker_.join();
    Activate(op->scene_, std::move(op->result_));
    // Set after the build, so progress reaches 1 only when the scene's objects exist.
    op->done_.store(true);
  }
}

void SceneManager::Reset() {
  SceneState& s = State();
  for (auto& op : s.loading)
    if (op->worker_.joinable()) op->worker_.join();
  s.loading.clear();
  s.hasRequest = false;
  s.requested.clear();
  s.requestedLoader = nullptr;
  s.active.clear();
}

}  // namespace tov
