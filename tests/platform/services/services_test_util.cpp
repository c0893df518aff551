/*
 * Gives each test a clean slate in the state that the services share across the process, and lets
 * it run posted work by hand. SetUp points the data folder at a new directory, clears the registry
 * and marks the log, which LogSinceStart reads from that mark on; TearDown clears the registry
 * before deleting the folder. Drain empties the queue that the executor fills.
 */
#include "services_test_util.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/services/services.h"

namespace tov::testing {

namespace fs = std::filesystem;

std::size_t QueueExecutor::Drain() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      // The lock covers taking one item and is released before the item runs, because work that
      // posts again locks the same non-recursive mutex.
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
    ++ran;
  }
}

void DataDirTest::SetUp() {
  Debug::SetEcho(false);
  // The counter separates tests within a process, and the process id separates test programs
  // running side by side.
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = (fs::temp_directory_path() / ("tov-services-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter++) + "-" + info->name()))
             .string();
  for (char& c : dir_)
    if (c == '<' || c == '>' || c == ' ') c = '_';
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  Paths::SetDataDir(dir_);
  Services::Reset();
  // Marked last, so lines logged by the steps above are left out.
  logStart_ = Debug::LineCount();
}

void DataDirTest::TearDown() {
  Services::Reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string DataDirTest::LogSinceStart() const {
  std::string all;
  for (const auto& line : Debug::Lines(logStart_)) all += line + "\n";
  return all;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing; an error counts
  // as absent.
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace tov::testing
