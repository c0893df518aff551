/*
 * Collects calls under a lock and runs them, in the order they were posted, on whichever thread
 * drains the queue.
 */
#include "platform/core/main_thread.h"

#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/guard.h"
#include "platform/core/world.h"

namespace tov {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

void MainThread::Post(std::function<void()> call) {
  std::lock_guard lock(g_mutex);
  g_queue.push_back(std::move(call));
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

void MainThread::BindToCurrentThread() { g_mainThread = std::this_thread::get_id(); }

void MainThread::Drain() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(g_mutex);
    // Taking the whole queue lets the calls run without the lock, so one may post again without
    // deadlocking; that new call waits for the next drain.
    calls.swap(g_queue);
  }
  for (auto& call : calls) Guard("main-thread call", call);
}

}  // namespace tov
