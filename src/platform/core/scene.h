#pragma once
// Scenes by name. A scene definition has an optional heavy, pure-data part (parse a map,
// build a navmesh, make meshes) that a background load runs on a worker thread, and a build
// part that creates the scene's objects on the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tov {

class LoadProgress {
 public:
  // The heavy part reports how far it is, 0..1; values never go backwards.
  void Report(float fraction);
  float value() const { return value_.load(); }

 private:
  std::atomic<float> value_{0};
};

// The heavy part of one load. Runs on the loading thread for LoadSceneAsync (inline for
// LoadScene). Must not touch objects, time or anything else of the world. Its result is
// handed to `build`.
using SceneLoader = std::function<std::shared_ptr<void>(LoadProgress&)>;

struct SceneDefinition {
  // Optional, instead of `prepare`: runs on the main thread when the load is asked for
  // (LoadScene, LoadSceneAsync) and returns that load's heavy part, holding what it needs
  // of the world as it was then (settings the game may change while the worker runs).
  std::function<SceneLoader()> beginLoad;
  SceneLoader prepare;
  std::function<void(std::shared_ptr<void> prepared)> build;
};

class AsyncOperation {
 public:
  ~AsyncOperation();
  float progress() const;  // 0..1, non-decreasing; 1 once the scene is active
  bool isDone() const { return done_.load(); }
  const std::string& sceneName() const { return scene_; }

 private:
  friend struct SceneManager;
  std::string scene_;
  LoadProgress loadProgress_;
  std::atomic<bool> prepared_{false};
  std::atomic<bool> done_{false};
  std::shared_ptr<void> result_;
  std::thread worker_;
};

struct SceneManager {
  static void Register(const std::string& name, SceneDefinition definition);
  static void Register(const std::string& name, std::function<void()> build);
  static bool IsRegistered(const std::string& name);

  // Switches at the end of the frame: every object not marked to survive is destroyed,
  // then the scene's objects are built.
  static void LoadScene(const std::string& name);
  // The heavy part runs on a worker thread; the scene is activated on the main thread in
  // the first frame after it is ready.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

  static const std::string& ActiveSceneName();

  // Called by the frame loop.
  static void ActivateFinishedLoads();
  static void RunRequestedLoad();
  static void Reset();  // joins workers, forgets pending loads and the active name
};

}  // namespace tov
