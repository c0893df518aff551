// Opening the audio device: fallbacks when there is no usable driver, one owner at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "audio_test_util.h"
#include "platform/audio/mixer.h"

namespace tov {
namespace {

using testing::ConstantClip;
using testing::LogWatch;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(MixerDevice, UnusableDriverFallsBackToTheDummyDriverWithOneLogLine) {
  struct Case {
    const char* label;
    const char* driver;
  };
  // A driver SDL does not know fails to initialise; the disk driver initialises but
  // cannot open its output file, the way ALSA fails on a machine with no sound card.
  const Case cases[] = {{"unknown driver", "no-such-driver"},
                        {"driver that fails to open", "disk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    ScopedEnv diskFile("SDL_DISKAUDIOFILE", "/nonexistent-folder/tovrane/audio.raw");
    LogWatch log;
    Mixer mixer;
    EXPECT_EQ(mixer.Open(MixerMode::Device), MixerMode::Device);
    EXPECT_EQ(mixer.Mode(), MixerMode::Device);
    EXPECT_EQ(mixer.DriverName(), "dummy");
    EXPECT_EQ(log.Count("Audio: "), 1);
    EXPECT_TRUE(log.Saw("using SDL's dummy driver"));

    // The fallback device behaves like any other.
    const VoiceId id = mixer.Play(ConstantClip(0.2, 0.1f));
    mixer.Advance(0.1);
    EXPECT_TRUE(mixer.IsPlaying(id));
    mixer.Advance(0.1);
    EXPECT_FALSE(mixer.IsPlaying(id));
    mixer.Close();
    EXPECT_EQ(mixer.Mode(), MixerMode::Silent);
    EXPECT_EQ(mixer.DriverName(), "");
  }
}

TEST(MixerDevice, DummyDriverOpensDirectly) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  LogWatch log;
  Mixer mixer;
  EXPECT_EQ(mixer.Open(MixerMode::Device), MixerMode::Device);
  EXPECT_EQ(mixer.DriverName(), "dummy");
  EXPECT_TRUE(log.Saw("Audio: device open (driver dummy"));
  EXPECT_EQ(log.Count("Audio: "), 1);
}

TEST(MixerDevice, SilentIsLoggedAndNeedsNoDriver) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  LogWatch log;
  Mixer mixer;
  EXPECT_EQ(mixer.Open(MixerMode::Silent), MixerMode::Silent);
  EXPECT_EQ(mixer.DriverName(), "");
  EXPECT_EQ(log.Count("Audio: silent"), 1);
}

TEST(MixerDevice, OnlyOneMixerHoldsTheDeviceAtATime) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  LogWatch log;
  Mixer first, second;
  ASSERT_EQ(first.Open(MixerMode::Device), MixerMode::Device);
  EXPECT_EQ(second.Open(MixerMode::Device), MixerMode::Silent);
  EXPECT_TRUE(log.Saw("another mixer holds the audio device"));
  first.Close();
  EXPECT_EQ(second.Open(MixerMode::Device), MixerMode::Device);
}

TEST(MixerDevice, ReopeningKeepsVoicesAndTheirTime) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Mixer mixer;
  const VoiceId music = mixer.Play(ConstantClip(1.0, 0.1f), 0.5f, true);
  const VoiceId cue = mixer.Play(ConstantClip(0.5, 0.1f));
  mixer.Advance(0.2);
  ASSERT_EQ(mixer.Open(MixerMode::Device), MixerMode::Device);
  mixer.Advance(0.2);
  EXPECT_TRUE(mixer.IsPlaying(music));
  EXPECT_TRUE(mixer.IsPlaying(cue));
  EXPECT_NEAR(mixer.Position(cue), 0.4, 1e-9);
  mixer.Open(MixerMode::Silent);
  mixer.Advance(0.2);
  EXPECT_TRUE(mixer.IsPlaying(music));
  EXPECT_FALSE(mixer.IsPlaying(cue));
}

}  // namespace
}  // namespace tov
