#pragma once
// A sound clip: mono float PCM, immutable once made, shared between the game and the mixer
// thread through shared_ptr (the mixer keeps a clip alive while a voice uses it).
//
// A deferred clip has its name and rate at once and its samples later: they are made by its
// maker on first use, on whichever thread first needs them (a worker warming clips up, or
// the main thread playing one that is not ready yet); anyone else asking meanwhile waits.
// Every read of the samples (Samples, SampleCount, Empty, Length, Peak) makes them first.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tov {

class AudioClip {
 public:
  static constexpr int kDefaultSampleRate = 44100;  // Hz; every synthesised clip uses it

  // `samples` are mono, nominally in -1..1 (values outside are kept; the mixer limits the
  // final output). A non-positive rate is bad data: logged, and the default rate is used.
  AudioClip(std::string name, std::vector<float> samples, int sampleRate = kDefaultSampleRate);

  // The samples come from `make` on first use (see above). `make` runs once (again only if
  // it throws) and may be called from any thread.
  AudioClip(std::string name, std::function<std::vector<float>()> make,
            int sampleRate = kDefaultSampleRate);

  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& Name() const { return name_; }
  // The name is the only mutable part; the mixer never reads it.
  void SetName(std::string name) { name_ = std::move(name); }

  int SampleRate() const { return sampleRate_; }  // Hz
  const std::vector<float>& Samples() const {
    Make();
    return samples_;
  }
  std::size_t SampleCount() const { return Samples().size(); }
  bool Empty() const { return Samples().empty(); }

  // True once the samples exist; reading it makes nothing.
  bool IsReady() const { return ready_.load(std::memory_order_acquire); }
  // Makes the samples now if they are not made yet (any thread).
  void Make() const {
    if (!IsReady()) MakeOnce();
  }

  double Length() const;  // seconds
  float Peak() const;     // largest absolute sample value, 0 for an empty clip

 private:
  void MakeOnce() const;

  std::string name_;
  mutable std::vector<float> samples_;  // written once, under `once_`, before `ready_`
  int sampleRate_;
  mutable std::function<std::vector<float>()> make_;
  mutable std::once_flag once_;
  mutable std::atomic<bool> ready_{true};
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

AudioClipPtr MakeClip(std::string name, std::vector<float> samples,
                      int sampleRate = AudioClip::kDefaultSampleRate);

}  // namespace tov
