/*
 * Resets the engine's global world, clock shift and random generator around a test and gives it a
 * temporary data folder. Because that state is shared, two TestWorld objects should not overlap.
 */
#include "support/test_world.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace tov::test {

std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's in place, so it needs a writable buffer.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : pattern;
}

TestWorld::TestWorld(std::uint64_t seed) : dataDir_(MakeTempDir("tovrane-test")) {
  Debug::SetEcho(false);
  Paths::SetDataDir(dataDir_);
  World::Reset();
  Clock::ResetShift();
  Random::InitState(seed);
}

TestWorld::~TestWorld() {
  World::Reset();
  Clock::ResetShift();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void TestWorld::Step(int frames, double dt) {
  for (int i = 0; i < frames; ++i) World::Get().Step(dt);
}

void TestWorld::StepSeconds(double seconds, double dt) {
  // Rounds to the nearest frame: a quotient of 11.999 gives 12, where plain truncation would give
  // 11.
  int frames = static_cast<int>(seconds / dt + 0.5);
  Step(frames, dt);
}

void TestWorld::Seed(std::uint64_t seed) { Random::InitState(seed); }
void TestWorld::ShiftClock(double seconds) { Clock::Shift(seconds); }

}  // namespace tov::test
