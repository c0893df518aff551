#pragma once
// A sound clip: mono float PCM, immutable once made, shared between the game and the mixer
// thread through shared_ptr (the mixer keeps a clip alive while a voice uses it).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tov {

class AudioClip {
 public:
  static constexpr int kDefaultSampleRate = 44100;  // Hz; every synthesised clip uses it

  // `samples` are mono, nominally in -1..1 (values outside are kept; the mixer limits the
  // final output). A non-positive rate is bad data: logged, and the default rate is used.
  AudioClip(std::string name, std::vector<float> samples, int sampleRate = kDefaultSampleRate);

  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& Name() const { return name_; }
  // The name is the only mutable part; the mixer never reads it.
  void SetName(std::string name) { name_ = std::move(name); }

  int SampleRate() const { return sampleRate_; }  // Hz
  const std::vector<float>& Samples() const { return samples_; }
  std::size_t SampleCount() const { return samples_.size(); }
  bool Empty() const { return samples_.empty(); }

  double Length() const;  // seconds
  float Peak() const;     // largest absolute sample value, 0 for an empty clip

 private:
  std::string name_;
  std::vector<float> samples_;
  int sampleRate_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

AudioClipPtr MakeClip(std::string name, std::vector<float> samples,
                      int sampleRate = AudioClip::kDefaultSampleRate);

}  // namespace tov
