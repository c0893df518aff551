#pragma once
// Shared fixture for the preference-store tests: a fresh temporary data folder per test and
// a few ways to look at the file from outside the store.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace tov::testing {

// What a second SQLite connection reads from a preferences file: key -> "i:<int>" or
// "s:<text>". nullopt when the file cannot be read as a store.
std::optional<std::map<std::string, std::string>> ReadRows(const std::string& dbPath);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside this test's folder.
  std::string In(const std::string& name) const { return dir_ + "/" + name; }
  // The log lines written since SetUp, joined by newlines.
  std::string LogSinceStart() const;

  std::string dir_;
  std::string db_;  // the default store path for the test
  std::size_t logStart_ = 0;
};

}  // namespace tov::testing
