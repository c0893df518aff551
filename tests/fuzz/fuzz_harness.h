#pragma once
// A small mutation fuzzer for the game's outside inputs (map files, driver lines, the
// preferences file). It starts from real inputs, applies byte-level and token-level edits
// with a seeded generator, and hands every result to the target. A target that throws, or a
// sanitizer report, is a finding: the input is written beside the run so it can be replayed.
//
//   fuzz_x [--runs N] [--seed S] [--out DIR] [--replay FILE] SEED_FILE...
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tov::fuzz {

struct Options {
  long runs = 2000;
  std::uint64_t seed = 1;
  std::string outDir = ".";         // where a failing input is written
  std::string replay;               // run this one file once instead of fuzzing
  std::vector<std::string> corpus;  // contents of the seed files
};

// Returns false (after printing why) when the arguments are wrong or a seed file is unreadable.
bool ParseArgs(int argc, char** argv, Options* options);

// One edit or a short stack of edits of `input`; `corpus` gives splice material.
std::string Mutate(const std::string& input, std::mt19937_64& rng,
                   const std::vector<std::string>& corpus);

// Feeds the seeds, then `runs` mutants, to `target`. Prints a summary line; returns the
// process exit status (0 when nothing escaped).
int Run(const Options& options, const std::function<void(const std::string&)>& target);

// ParseArgs then Run, for a target's main().
int Main(int argc, char** argv, const std::function<void(const std::string&)>& target);

}  // namespace tov::fuzz
