#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace tov {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
  if (sampleRate_ <= 0) {
    Debug::Log("AudioClip '" + name_ + "': sample rate " + std::to_string(sampleRate_) +
               " is not positive; using " + std::to_string(kDefaultSampleRate));
    sampleRate_ = kDefaultSampleRate;
  }
}

double AudioClip::Length() const {
  return static_cast<double>(samples_.size()) / static_cast<double>(sampleRate_);
}

float AudioClip::Peak() const {
  float peak = 0.0f;
  for (float s : samples_) peak = std::max(peak, std::fabs(s));
  return peak;
}

AudioClipPtr MakeClip(std::string name, std::vector<float> samples, int sampleRate) {
  return std::make_shared<AudioClip>(std::move(name), std::move(samples), sampleRate);
}

}  // namespace tov
