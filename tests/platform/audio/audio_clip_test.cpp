#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"

namespace tov {
namespace {

// A deferred clip of `n` samples counting 0, 1, 2 ... whose maker counts its calls.
AudioClipPtr Counting(std::atomic<int>& calls, std::size_t n = 44100) {
  return std::make_shared<AudioClip>(
      "counting", std::function<std::vector<float>()>([&calls, n] {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // long enough to overlap
        std::vector<float> s(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(i % 100) / 100.0f;
        return s;
      }),
      22050);
}

TEST(DeferredClip, SamplesAreMadeOnceOnFirstUseWhoeverAsksFirst) {
  std::atomic<int> calls{0};
  AudioClipPtr clip = Counting(calls);
  // Name and rate without making anything.
  EXPECT_EQ(clip->Name(), "counting");
  EXPECT_EQ(clip->SampleRate(), 22050);
  EXPECT_FALSE(clip->IsReady());
  EXPECT_EQ(calls, 0);

  // Several threads ask at once: one makes, the others wait for the same samples.
  std::vector<std::size_t> counts(6);
  std::vector<const float*> data(6);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < counts.size(); ++i)
    readers.emplace_back([&, i] {
      counts[i] = clip->SampleCount();
      data[i] = clip->Samples().data();
    });
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(clip->IsReady());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i], 44100u);
    EXPECT_EQ(data[i], clip->Samples().data());
  }
  EXPECT_DOUBLE_EQ(clip->Length(), 2.0);
  EXPECT_FLOAT_EQ(clip->Peak(), 0.99f);
  EXPECT_EQ(calls, 1);
}

TEST(DeferredClip, AMakerThatFailsIsTriedAgainByTheNextReader) {
  int calls = 0;
  AudioClip clip("flaky", std::function<std::vector<float>()>([&calls] {
                   if (++calls == 1) throw std::runtime_error("no memory");
                   return std::vector<float>(10, 0.5f);
                 }));
  EXPECT_THROW(clip.Make(), std::runtime_error);
  EXPECT_FALSE(clip.IsReady());
  EXPECT_EQ(clip.SampleCount(), 10u);
  EXPECT_EQ(calls, 2);
}

TEST(DeferredClip, PlayedBeforeItIsMadeItPlaysWhole) {
  Mixer mixer;  // silent: the main clock alone
  std::atomic<int> calls{0};
  AudioClipPtr clip = Counting(calls);
  const VoiceId id = mixer.Play(clip);
  EXPECT_TRUE(mixer.IsPlaying(id));
  EXPECT_EQ(calls, 1);
  // Two seconds at 22050 Hz: still playing after 1.9 s, done after 2.05 s.
  for (int i = 0; i < 19; ++i) mixer.Advance(0.1);
  EXPECT_TRUE(mixer.IsPlaying(id));
  mixer.Advance(0.15);
  EXPECT_FALSE(mixer.IsPlaying(id));
}

}  // namespace
}  // namespace tov
