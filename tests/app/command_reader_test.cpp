#include "command_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <istream>
#include <streambuf>
#include <string>
#include <thread>

namespace {

using tov::app::CommandReader;
using namespace std::chrono_literals;

// An input stream over a pipe: reads block until the test writes or closes the other end,
// as standard input does when a tester types slowly.
class PipeInput {
 public:
  PipeInput() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~PipeInput() {
    Close();
    ::close(read_);
  }
  std::istream& stream() { return stream_; }
  void Write(const std::string& text) {
    ASSERT_EQ(::write(write_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void Close() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }

 private:
  struct Buffer : std::streambuf {
    int* fd;
    char byte = 0;
    explicit Buffer(int* f) : fd(f) {}
    int_type underflow() override {
      if (::read(*fd, &byte, 1) != 1) return traits_type::eof();
      setg(&byte, &byte, &byte + 1);
      return traits_type::to_int_type(byte);
    }
  };
  int read_ = -1, write_ = -1;
  Buffer buffer_{&read_};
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
