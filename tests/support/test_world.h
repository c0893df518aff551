#pragma once
// A clean, headless world per test: fresh objects and time, a temporary data folder, a seeded
// random generator, the wall clock unshifted, and the log kept off stderr.
#include <cstdint>
#include <string>

namespace tov::test {

class TestWorld {
 public:
  explicit TestWorld(std::uint64_t seed = 12345);
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  // Runs frames with a fixed step (seconds of real time each).
  void Step(int frames = 1, double dt = 1.0 / 60.0);
  // Runs frames until `seconds` of real time have passed.
  void StepSeconds(double seconds, double dt = 1.0 / 60.0);
  void Seed(std::uint64_t seed);
  void ShiftClock(double seconds);

  const std::string& dataDir() const { return dataDir_; }

 private:
  std::string dataDir_;
};

// A fresh empty directory under the system temp folder.
std::string MakeTempDir(const std::string& prefix);

}  // namespace tov::test
