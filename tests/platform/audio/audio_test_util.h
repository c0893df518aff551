#pragma once
// Small helpers shared by the audio tests.
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"

namespace tov {

// Readable modes in test names and failures; every test file must see it (one printer).
inline void PrintTo(MixerMode mode, std::ostream* os) {
  *os << (mode == MixerMode::Silent ? "Silent" : "Device");
}

}  // namespace tov

namespace tov::testing {

// A clip holding one value: makes mixer arithmetic visible sample by sample.
inline AudioClipPtr ConstantClip(double seconds, float value,
                                 int rate = AudioClip::kDefaultSampleRate) {
  const auto n = static_cast<std::size_t>(std::lround(seconds * rate));
  return MakeClip("constant", std::vector<float>(n, value), rate);
}

// Watches the log from the moment it is made.
class LogWatch {
 public:
  LogWatch() : since_(Debug::LineCount()) { Debug::SetEcho(false); }
  std::vector<std::string> Lines() const { return Debug::Lines(since_); }
  bool Saw(std::string_view fragment) const {
    for (const auto& line : Lines())
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }
  int Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& line : Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  std::size_t since_;
};

}  // namespace tov::testing
