/*
 * Runs a target function against many inputs and reports the first one that makes it throw. Main
 * reads the options and hands them to Run, which either replays a single saved file or tries every
 * seed as it is and then a number of random mutants. All random choices come from one generator
 * started from the seed option, so the same seed, seed files and run count produce the same inputs
 * again. A failing input is written to disk, ready for replay.
 */
#include "fuzz_harness.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tov::fuzz {

namespace {

// Reads the whole file as raw bytes, so line endings and zero bytes survive. Returns false and
// leaves the output alone if the file cannot be opened; an empty file succeeds with an empty
// string.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Tokens that tend to reach the edges of parsers and number handling.
const std::vector<std::string>& Tokens() {
  // The order matters: Mutate draws its number replacements from the first twelve entries, which
  // must stay numbers. The zero byte is built with an explicit length because a plain literal
  // would end at it and give an empty string.
  static const std::vector<std::string> tokens = {"0",
                                                  "-0",
                                                  "1",
                                                  "-1",
                                                  "1e400",
                                                  "-1e400",
                                                  "1e-400",
                                                  "9e9",
                                                  "2147483648",
                                                  "-2147483649",
                                                  "9223372036854775808",
                                                  "18446744073709551616",
                                                  "0.5",
                                                  "NaN",
                                                  "Infinity",
                                                  "null",
                                                  "true",
                                                  "false",
                                                  "\"\"",
                                                  "\"x\"",
                                                  "[]",
                                                  "{}",
                                                  "[",
                                                  "]",
                                                  "{",
                                                  "}",
                                                  ",",
                                                  ":",
                                                  "\"",
                                                  "\\",
                                                  "\\u0000",
                                                  "\\ud800",
                                                  "\xff",
                                                  "\xc3\x28",
                                                  std::string(1, '\0'),
                                                  "\n",
                                                  " ",
                                                  "\"name\"",
                                                  "\"cmd\"",
                                                  "\"position\"",
                                                  "\"frames\"",
                                                  "\"dt\"",
                                                  "\"shift_seconds\""};
  return tokens;
}

// Returns an index below n, or 0 when n is 0, in which case the caller must not index with it. The
// remainder slightly favours low values for most n, which does not matter here, and gives the same
// sequence with every standard library.
std::size_t Pick(std::mt19937_64& rng, std::size_t n) {
  return n == 0 ? 0 : static_cast<std::size_t>(rng() % n);
}

}  // namespace

// Arguments without a leading dash are seed files, loaded at once into the corpus. An option given
// last without its value matches none of the pairs and is reported as unknown. Returns false after
// printing the reason.
bool ParseArgs(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--runs" && hasValue) {
      options->runs = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && hasValue) {
      options->seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--out" && hasValue) {
      options->outDir = argv[++i];
    } else if (arg == "--replay" && hasValue) {
      options->replay = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "fuzz: unknown option " << arg << "\n";
      return false;
    } else {
      std::string content;
      if (!ReadFile(arg, &content)) {
        std::cerr << "fuzz: cannot read seed file " << arg << "\n";
        return false;
      }
      options->corpus.push_back(std::move(content));
    }
  }
  // A value may itself start with a dash, so "--runs -5" gets through the loop and is turned away
  // here.
  if (options->runs < 0) {
    std::cerr << "fuzz: --runs must be 0 or more\n";
    return false;
  }
  return true;
}

// Applies one to four random edits, each working on the result of the one before. An edit that
// does not fit the current string, such as a deletion at its end, does nothing, so the result can
// equal the input.
std::string Mutate(const std::string& input, std::mt19937_64& rng,
                   const std::vector<std::string>& corpus) {
  std::string s = input;
  const int edits = 1 + static_cast<int>(Pick(rng, 4));
  for (int e = 0; e < edits; ++e) {
    // The extra 1 allows the position just past the last character, so insertions can append and
    // an empty string still has a valid position 0.
    const std::size_t at = Pick(rng, s.size() + 1);
    switch (Pick(rng, 8)) {
      case 0:  // flip a bit
        if (!s.empty()) s[Pick(rng, s.size())] ^= static_cast<char>(1u << Pick(rng, 8));
        break;
      case 1:  // insert a random byte
        s.insert(at, 1, static_cast<char>(rng() & 0xff));
        break;
      case 2: {  // delete a range
        const std::size_t len = 1 + Pick(rng, 16);
        // The length may reach past the end, where erase stops by itself, as substr does in the
        // cases below.
        if (at < s.size()) s.erase(at, len);
        break;
      }
      case 3: {  // duplicate a range
        if (s.empty()) break;
        const std::size_t from = Pick(rng, s.size());
        const std::size_t len = 1 + Pick(rng, 64);
        s.insert(at, s.substr(from, len));
        break;
      }
      case 4:  // insert a token
        s.insert(at, Tokens()[Pick(rng, Tokens().size())]);
        break;
      case 5: {  // replace a number-like run with a token
        // Looks for the first digit at or after the chosen position, then takes in following
        // digits, dots, e and minus signs. In "dt 12.5 x" with position 0 the run is "12.5", which
        // might become "1e400". A minus sign before the first digit is left in place. With no
        // digit ahead, nothing changes.
        std::size_t b = at;
        while (b < s.size() && !(std::isdigit(static_cast<unsigned char>(s[b])))) ++b;
        std::size_t e2 = b;
        while (e2 < s.size() && (std::isdigit(static_cast<unsigned char>(s[e2])) || s[e2] == '.' ||
                                 s[e2] == 'e' || s[e2] == '-'))
          ++e2;
        if (b < s.size()) s.replace(b, e2 - b, Tokens()[Pick(rng, 12)]);
        break;
      }
      case 6: {  // splice in part of another seed
        if (corpus.empty()) break;
        const std::string& other = corpus[Pick(rng, corpus.size())];
        if (other.empty()) break;
        const std::size_t from = Pick(rng, other.size());
        s.insert(at, other.substr(from, 1 + Pick(rng, 256)));
        break;
      }
      default:  // truncate
        // Position 0 leaves an empty string, which later edits and the target must cope with.
        if (at < s.size()) s.resize(at);
        break;
    }
  }
  return s;
}

// Returns 0 when no input made the target throw, 1 at the first that did, and 2 when the replay
// file cannot be read.
int Run(const Options& options, const std::function<void(const std::string&)>& target) {
  // Gives true if the target returned normally. Otherwise it prints the cause and saves the exact
  // bytes under the input's index, for use with --replay.
  auto attempt = [&](const std::string& input, long index) {
    try {
      target(input);
      return true;
    } catch (const std::exception& e) {
      std::cerr << "fuzz: input " << index << " escaped with: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "fuzz: input " << index << " escaped with a non-standard exception\n";
    }
    const std::string path = options.outDir + "/fuzz-failure-" + std::to_string(index) + ".bin";
    std::ofstream(path, std::ios::binary) << input;
    std::cerr << "fuzz: the input is in " << path << "\n";
    return false;
  };

  // A replay runs just that one input; seeds and run count are ignored.
  if (!options.replay.empty()) {
    std::string input;
    if (!ReadFile(options.replay, &input)) {
      std::cerr << "fuzz: cannot read " << options.replay << "\n";
      return 2;
    }
    return attempt(input, 0) ? 0 : 1;
  }

  std::mt19937_64 rng(options.seed);
  std::vector<std::string> pool = options.corpus;
  // Without seed files the pool holds one empty input, so there is always something to pick and
  // mutants grow from nothing.
  if (pool.empty()) pool.emplace_back();
  long index = 0;
  // Seeds go first and unchanged. The index carries on into the mutants, so with three seeds the
  // first mutant is number 3. The pool itself never grows.
  for (const std::string& seedInput : pool)
    if (!attempt(seedInput, index++)) return 1;
  for (long i = 0; i < options.runs; ++i) {
    // Mostly mutate a seed; now and then a mutant of a mutant, for deeper damage.
    std::string input = Mutate(pool[Pick(rng, pool.size())], rng, pool);
    // One input in four is mutated twice, for up to eight edits.
    if (Pick(rng, 4) == 0) input = Mutate(input, rng, pool);
    if (!attempt(input, index++)) return 1;
  }
  std::cout << "fuzz: " << index << " inputs, no finding (seed " << options.seed << ")\n";
  return 0;
}

// Bad arguments give 2, the same status as an unreadable replay file, which keeps 1 for real
// findings.
int Main(int argc, char** argv, const std::function<void(const std::string&)>& target) {
  Options options;
  if (!ParseArgs(argc, argv, &options)) return 2;
  return Run(options, target);
}

}  // namespace tov::fuzz
