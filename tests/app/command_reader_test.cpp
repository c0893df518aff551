#include "command_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <istream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

namespace {

using tov::app::CommandReader;
using namespace std::chrono_literals;

// An input stream whose reads block until the test writes or closes it, as standard input
// does when a tester types slowly. Not a pipe: emscripten's pipes never block and never end.
class PipeInput {
 public:
  ~PipeInput() { Close(); }
  std::istream& stream() { return stream_; }
  void Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(buffer_.mutex);
    buffer_.pending += text;
    buffer_.changed.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(buffer_.mutex);
    buffer_.closed = true;
    buffer_.changed.notify_all();
  }

 private:
  struct Buffer : std::streambuf {
    std::mutex mutex;
    std::condition_variable changed;
    std::string pending;
    bool closed = false;
    char byte = 0;
    int_type underflow() override {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [this] { return !pending.empty() || closed; });
      if (pending.empty()) return traits_type::eof();
      byte = pending.front();
      pending.erase(0, 1);
      setg(&byte, &byte, &byte + 1);
      return traits_type::to_int_type(byte);
    }
  };
  Buffer buffer_;
  std::istream stream_{&buffer_};
};

template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 400; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(CommandReaderTest, HandsOverLinesInOrderThenTheEnd) {
  PipeInput input;
  CommandReader reader(input.stream());
  input.Write("{\"cmd\":\"step\"}\n{\"cmd\":\"scene\"}\n");
  std::string line;
  ASSERT_TRUE(WaitFor([&] { return reader.Next(&line); }));
  EXPECT_EQ(line, "{\"cmd\":\"step\"}");
  ASSERT_TRUE(WaitFor([&] { return reader.Next(&line); }));
  EXPECT_EQ(line, "{\"cmd\":\"scene\"}");
  EXPECT_FALSE(reader.ended());
  input.Write("{\"cmd\":\"quit\"}");  // a last line without its newline still counts
  input.Close();
  ASSERT_TRUE(WaitFor([&] { return reader.ended(); }));
  EXPECT_TRUE(reader.Next(&line));
  EXPECT_EQ(line, "{\"cmd\":\"quit\"}");
  EXPECT_FALSE(reader.Next(&line));
}

// The session ends on "quit" while the thread waits for more: the reader goes away, and
// what the thread does later (more lines, then the end of input) touches only its own state.
// Under the address sanitizer a write into the gone reader is a failure.
TEST(CommandReaderTest, InputAfterTheReaderIsGoneIsDropped) {
  static PipeInput* inputs[2] = {new PipeInput, new PipeInput};  // outlive their threads
  const int before = CommandReader::RunningThreads();
  for (int more = 0; more < 2; ++more) {
    PipeInput& input = *inputs[more];
    {
      auto reader = std::make_unique<CommandReader>(input.stream());
      input.Write("{\"cmd\":\"quit\"}\n");
      std::string line;
      ASSERT_TRUE(WaitFor([&] { return reader->Next(&line); }));
    }
    // Quit followed by more input, then the end; or straight by the end.
    if (more) {
      for (int i = 0; i < 50; ++i) input.Write("{\"cmd\":\"step\",\"frames\":1}\n");
      std::this_thread::sleep_for(20ms);
    }
    input.Close();
  }
  EXPECT_TRUE(WaitFor([&] { return CommandReader::RunningThreads() == before; }));
}

}  // namespace
