#pragma once
// Shared pieces of the services tests: a fresh temporary data folder per test, and a
// main-thread executor that only queues, so a test decides when posted work runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/executor.h"

namespace tov::testing {

// Queues posted work from any thread; Drain runs it on the calling thread.
class QueueExecutor {
 public:
  MainThreadExecutor Executor() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    };
  }
  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }
  // Runs everything queued, including work posted while draining. Returns how many ran.
  std::size_t Drain();

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string In(const std::string& name) const { return dir_ + "/" + name; }
  std::string LogSinceStart() const;  // log lines since SetUp, one per line

  std::string dir_;
  std::size_t logStart_ = 0;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);

}  // namespace tov::testing
