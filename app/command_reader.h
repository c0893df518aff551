#pragma once
// Lines of a stream read on a thread of their own and handed over one by one, so a window
// stays responsive while the tester thinks.
//
// The thread owns what it writes to. The session may end ("quit", the window closed) while
// the thread still waits in a read that only more input or its end will finish; the reader
// then lets go of the thread, which drops whatever still arrives and ends with the input.
#include <iosfwd>
#include <memory>
#include <string>

namespace tov::app {

class CommandReader {
 public:
  // `in` must outlive the thread, that is stay readable until its end: standard input does.
  explicit CommandReader(std::istream& in);
  ~CommandReader();
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;

  // The next whole line read, if any.
  bool Next(std::string* line);
  // The input ended (every line before the end can still be taken with Next).
  bool ended() const;

  // Reader threads still running, abandoned ones included.
  static int RunningThreads();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tov::app
