/*
 * Holds a clip's samples, given at construction or built by a maker on first read. Reads go
 * through the header's Make, which calls MakeOnce until ready_ is set.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace tov {

namespace {

int CheckedRate(const std::string& name, int sampleRate) {
  if (sampleRate > 0) return sampleRate;
  Debug::Log("AudioClip '" + name + "': sample rate " + std::to_string(sampleRate) +
             " is not positive; using " + std::to_string(AudioClip::kDefaultSampleRate));
  return AudioClip::kDefaultSampleRate;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      sampleRate_(CheckedRate(name_, sampleRate)) {}

// A null maker leaves ready_ true, giving an empty clip that never calls make_.
AudioClip::AudioClip(std::string name, std::function<std::vector<float>()> make, int sampleRate)
    : name_(std::move(name)),
      sampleRate_(CheckedRate(name_, sampleRate)),
      make_(std::move(make)),
      ready_(make_ == nullptr) {}

void AudioClip::MakeOnce() const {
  std::call_once(once_, [this] {
    samples_ = make_();
    make_ = nullptr;
    // Set last: the release pairs with IsReady's acquire, so a thread seeing true also sees the
    // samples. If make_ throws, a later read tries again.
    ready_.store(true, std::memory_order_release);
  });
}

double AudioClip::Length() const {
  // CheckedRate keeps the divisor positive; 22050 samples at 44100 Hz give 0.5.
  return static_cast<double>(SampleCount()) / static_cast<double>(sampleRate_);
}

float AudioClip::Peak() const {
  float peak = 0.0f;
  for (float s : Samples()) peak = std::max(peak, std::fabs(s));
  return peak;
}

AudioClipPtr MakeClip(std::string name, std::vector<float> samples, int sampleRate) {
  return std::make_shared<AudioClip>(std::move(name), std::move(samples), sampleRate);
}

}  // namespace tov
