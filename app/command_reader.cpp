/*
 * Reads a stream line by line on a detached thread into a queue held in shared state, which the
 * owner polls through Next without waiting for input.
 */
#include "command_reader.h"

#include <atomic>
#include <deque>
#include <istream>
#include <mutex>
#include <thread>

namespace tov::app {

namespace {
std::atomic<int> g_running{0};
}  // namespace

struct CommandReader::State {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool abandoned = false;
  std::atomic<bool> ended{false};
};

CommandReader::CommandReader(std::istream& in) : state_(std::make_shared<State>()) {
  ++g_running;
  // The lambda keeps its own shared_ptr, so the state survives the reader's destruction; the
  // stream is held only by reference.
  std::thread([state = state_, &in] {
    std::string line;
    while (std::getline(in, line)) {
      std::lock_guard lock(state->mutex);
      if (state->abandoned) break;
      state->lines.push_back(std::move(line));
    }
    // Set after the last push, so an empty queue seen after ended() is final.
    state->ended.store(true);
    --g_running;
  }).detach();
}

CommandReader::~CommandReader() {
  std::lock_guard lock(state_->mutex);
  state_->abandoned = true;
  state_->lines.clear();
}

bool CommandReader::Next(std::string* line) {
  std::lock_guard lock(state_->mutex);
  if (state_->lines.empty()) return false;
  *line = std::move(state_->lines.front());
  state_->lines.pop_front();
  return true;
}

bool CommandReader::ended() const { return state_->ended.load(); }

int CommandReader::RunningThreads() { return g_running.load(); }

}  // namespace tov::app
