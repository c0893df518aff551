#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <mutex>

#include "platform/core/log.h"

namespace tov {

namespace {

// Only one mixer may own the SDL audio device at a time.
std::atomic<bool> g_deviceTaken{false};

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // also catches NaN
  return v > hi ? hi : v;
}

// Linear below the knee, then a tanh curve that meets it with slope 1 and never reaches 1.
float SoftLimit(float x) {
  const float a = std::fabs(x);
  if (a <= Mixer::kLimiterKnee) return x;
  if (!std::isfinite(a)) return 0.0f;  // a broken clip must not blast the speaker
  const float room = 1.0f - Mixer::kLimiterKnee;
  const float bent = Mixer::kLimiterKnee + room * std::tanh((a - Mixer::kLimiterKnee) / room);
  return std::copysign(std::min(bent, 1.0f), x);
}

// Balance law: the centre plays a mono clip at full level on both sides.
void PanGains(float volume, float pan, float& left, float& right) {
  left = volume * std::min(1.0f, 1.0f - pan);
  right = volume * std::min(1.0f, 1.0f + pan);
}

void DeviceCallback(void* user, Uint8* stream, int bytes) {
  auto* mixer = static_cast<Mixer*>(user);
  const int frames = bytes / static_cast<int>(sizeof(float) * Mixer::kChannels);
  mixer->Render(reinterpret_cast<float*>(stream), frames);
}

enum class RenderState : std::uint8_t {
  Free,       // nothing to read
  Playing,    // reading the clip
  Done,       // read to the end of a one-shot clip; silent until the main clock ends it
  Releasing,  // ended by the main clock; fading out
};

}  // namespace

struct Mixer::State {
  // Main thread only.
  struct Control {
    std::uint32_t id = 0;  // 0: no voice on the main clock
    AudioClipPtr clip;     // keeps the samples alive while the renderer may read them
    double time = 0.0;     // seconds into the clip
    double length = 0.0;   // seconds
    float volume = 1.0f;
    float pan = 0.0f;
    bool loop = false;
  };
  // Guarded by `lock`; read and written by Render.
  struct Voice {
    RenderState state = RenderState::Free;
    const float* samples = nullptr;
    std::size_t count = 0;
    double cursor = 0.0;  // in clip samples
    double step = 1.0;    // clip samples per output frame
    bool loop = false;
    float targetLeft = 0.0f, targetRight = 0.0f;
    float gainLeft = 0.0f, gainRight = 0.0f;
    int fadeLeft = 0;  // frames of fade still to render
  };

  std::mutex lock;
  std::array<Control, kMaxVoices> control;
  std::array<Voice, kMaxVoices> voices;
  float masterTarget = 1.0f;  // guarded
  float masterGain = 1.0f;    // guarded; ramps towards masterTarget

  // Main thread only.
  std::array<AudioClipPtr, kMaxVoices> toRelease;  // freed after the lock is dropped
  float master = 1.0f;
  std::uint32_t nextId = 1;
  bool warnedFull = false;

  MixerMode mode = MixerMode::Silent;
  std::string driver;
  SDL_AudioDeviceID device = 0;
  enum class Init { None, Subsystem, Direct } init = Init::None;

  Control* Find(VoiceId id) {
    if (!id) return nullptr;
    for (auto& c : control)
      if (c.id == id.value) return &c;
    return nullptr;
  }
  std::size_t Slot(const Control* c) const { return static_cast<std::size_t>(c - control.data()); }

  // Under lock. Takes the voice off the main clock; the renderer fades it out.
  void EndLocked(std::size_t slot) {
    control[slot].id = 0;
    Voice& v = voices[slot];
    if (v.state == RenderState::Playing) {
      v.state = RenderState::Releasing;
      v.fadeLeft = kFadeFrames;
    } else if (v.state == RenderState::Done) {
      v.state = RenderState::Free;
    }
  }

  // Under lock. Frees slots the renderer has finished with and queues their clips. A fade
  // a stalled device never renders just waits: Play may take such a slot over.
  void ReclaimLocked() {
    for (std::size_t i = 0; i < control.size(); ++i) {
      Control& c = control[i];
      if (c.id != 0 || !c.clip) continue;
      Voice& v = voices[i];
      const bool nobodyRenders = device == 0;
      if (v.state == RenderState::Releasing && (v.fadeLeft <= 0 || nobodyRenders))
        v.state = RenderState::Free;
      if (v.state == RenderState::Done) v.state = RenderState::Free;
      if (v.state == RenderState::Free) toRelease[i] = std::move(c.clip);
    }
  }

  void ReleaseClips() {
    for (auto& clip : toRelease) clip.reset();
  }

  void UpdateTargetsLocked(std::size_t slot) {
    PanGains(control[slot].volume, control[slot].pan, voices[slot].targetLeft,
             voices[slot].targetRight);
  }

  // Under lock. A free slot, else one whose fade can be cut, else the one-shot voice
  // nearest its end; -1 when every voice loops.
  int TakeSlotLocked() {
    for (std::size_t i = 0; i < control.size(); ++i)
      if (control[i].id == 0 && voices[i].state == RenderState::Free) return static_cast<int>(i);
    for (std::size_t i = 0; i < control.size(); ++i)
      if (control[i].id == 0) return static_cast<int>(i);
    int best = -1;
    double bestLeft = 0.0;
    for (std::size_t i = 0; i < control.size(); ++i) {
      if (control[i].loop) continue;
      const double left = control[i].length - control[i].time;
      if (best < 0 || left < bestLeft) {
        best = static_cast<int>(i);
        bestLeft = left;
      }
    }
    return best;
  }

  bool OpenDevice(Mixer* owner) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kDeviceFrames;
    want.callback = &DeviceCallback;
    want.userdata = owner;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  void ShutDownAudio() {
    if (init == Init::Subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (init == Init::Direct) SDL_AudioQuit();
    init = Init::None;
  }
};

Mixer::Mixer() : state_(std::make_unique<State>()) {}

Mixer::~Mixer() { Close(); }

MixerMode Mixer::Open(MixerMode requested) {
  Close();
  State& s = *state_;
  if (requested == MixerMode::Silent) {
    Debug::Log("Audio: silent (asked for no device)");
    return s.mode;
  }
  if (g_deviceTaken.exchange(true)) {
    Debug::Log("Audio: silent (another mixer holds the audio device)");
    return s.mode;
  }

  std::string firstError;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    s.init = State::Init::Subsystem;
    if (s.OpenDevice(this)) {
      s.mode = MixerMode::Device;
      Debug::Log("Audio: device open (driver " + s.driver + ", " + std::to_string(kSampleRate) +
                 " Hz float stereo)");
      return s.mode;
    }
    const char* tried = SDL_GetCurrentAudioDriver();
    firstError = std::string(tried ? tried : "?") + ": " + SDL_GetError();
    // SDL does not move on to another driver by itself once one has initialised.
    SDL_AudioQuit();
  } else {
    firstError = SDL_GetError();
  }

  if (SDL_AudioInit("dummy") == 0) {
    if (s.init == State::Init::None) s.init = State::Init::Direct;
    if (s.OpenDevice(this)) {
      s.mode = MixerMode::Device;
      Debug::Log("Audio: no sound device (" + firstError + "); using SDL's dummy driver");
      return s.mode;
    }
  }
  const std::string dummyError = SDL_GetError();
  s.ShutDownAudio();
  g_deviceTaken = false;
  Debug::Log("Audio: silent (no sound device: " + firstError + "; dummy driver: " + dummyError +
             ")");
  return s.mode;
}

void Mixer::Close() {
  State& s = *state_;
  if (s.device == 0) return;
  // Waits for a running callback; the lock must not be held here.
  SDL_CloseAudioDevice(s.device);
  s.device = 0;
  s.ShutDownAudio();
  s.mode = MixerMode::Silent;
  s.driver.clear();
  g_deviceTaken = false;
}

MixerMode Mixer::Mode() const { return state_->mode; }

const std::string& Mixer::DriverName() const { return state_->driver; }

VoiceId Mixer::Play(const AudioClipPtr& clip, float volume, bool loop, float pan) {
  if (!clip || clip->Empty()) return {};
  State& s = *state_;
  VoiceId id{};
  {
    std::lock_guard guard(s.lock);
    s.ReclaimLocked();
    const int slot = s.TakeSlotLocked();
    if (slot < 0) {
      if (!s.warnedFull) {
        Debug::Log("Audio: all " + std::to_string(kMaxVoices) + " voices loop; '" + clip->Name() +
                   "' not played");
        s.warnedFull = true;
      }
    } else {
      const auto i = static_cast<std::size_t>(slot);
      State::Control& c = s.control[i];
      State::Voice& v = s.voices[i];
      if (c.clip) s.toRelease[i] = std::move(c.clip);
      id.value = s.nextId++;
      if (s.nextId == 0) s.nextId = 1;
      c.id = id.value;
      c.clip = clip;
      c.time = 0.0;
      c.length = clip->Length();
      c.volume = Clamp(volume, 0.0f, 1.0f);
      c.pan = Clamp(pan, -1.0f, 1.0f);
      c.loop = loop;
      v = State::Voice{};
      v.state = RenderState::Playing;
      v.samples = clip->Samples().data();
      v.count = clip->SampleCount();
      v.step = static_cast<double>(clip->SampleRate()) / kSampleRate;
      v.loop = loop;
      s.UpdateTargetsLocked(i);
      // A clip starts from silence, so the first block needs no ramp.
      v.gainLeft = v.targetLeft;
      v.gainRight = v.targetRight;
    }
  }
  s.ReleaseClips();
  return id;
}

void Mixer::Stop(VoiceId id) {
  State& s = *state_;
  State::Control* c = s.Find(id);
  if (!c) return;
  std::lock_guard guard(s.lock);
  s.EndLocked(s.Slot(c));
}

void Mixer::StopAll() {
  State& s = *state_;
  std::lock_guard guard(s.lock);
  for (std::size_t i = 0; i < s.control.size(); ++i)
    if (s.control[i].id != 0) s.EndLocked(i);
}

bool Mixer::IsPlaying(VoiceId id) const { return state_->Find(id) != nullptr; }

void Mixer::SetVolume(VoiceId id, float volume) {
  State& s = *state_;
  State::Control* c = s.Find(id);
  if (!c) return;
  c->volume = Clamp(volume, 0.0f, 1.0f);
  std::lock_guard guard(s.lock);
  s.UpdateTargetsLocked(s.Slot(c));
}

void Mixer::SetPan(VoiceId id, float pan) {
  State& s = *state_;
  State::Control* c = s.Find(id);
  if (!c) return;
  c->pan = Clamp(pan, -1.0f, 1.0f);
  std::lock_guard guard(s.lock);
  s.UpdateTargetsLocked(s.Slot(c));
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  State& s = *state_;
  State::Control* c = s.Find(id);
  if (!c) return;
  c->loop = loop;
  std::lock_guard guard(s.lock);
  State::Voice& v = s.voices[s.Slot(c)];
  v.loop = loop;
  if (loop && v.state == RenderState::Done) {
    v.state = RenderState::Playing;
    v.cursor = 0.0;
  }
}

double Mixer::Position(VoiceId id) const {
  const State::Control* c = state_->Find(id);
  return c ? c->time : 0.0;
}

int Mixer::PlayingCount() const {
  int n = 0;
  for (const auto& c : state_->control) n += c.id != 0 ? 1 : 0;
  return n;
}

void Mixer::SetMasterVolume(float volume) {
  State& s = *state_;
  s.master = Clamp(volume, 0.0f, 1.0f);
  std::lock_guard guard(s.lock);
  s.masterTarget = s.master;
}

float Mixer::MasterVolume() const { return state_->master; }

void Mixer::Advance(double realSeconds) {
  if (!std::isfinite(realSeconds) || realSeconds < 0.0) {
    Debug::Log("Audio: ignored a frame time of " + std::to_string(realSeconds) + " s");
    return;
  }
  State& s = *state_;
  {
    std::lock_guard guard(s.lock);
    for (std::size_t i = 0; i < s.control.size(); ++i) {
      State::Control& c = s.control[i];
      if (c.id == 0) continue;
      c.time += realSeconds;
      if (c.time < c.length) continue;
      if (c.loop)
        c.time = std::fmod(c.time, c.length);
      else
        s.EndLocked(i);
    }
    s.ReclaimLocked();
  }
  s.ReleaseClips();
}

void Mixer::Render(float* interleaved, int frames) {
  if (frames <= 0) return;
  assert(interleaved != nullptr);
  State& s = *state_;
  std::fill(interleaved, interleaved + static_cast<std::size_t>(frames) * kChannels, 0.0f);
  std::lock_guard guard(s.lock);
  const float perFrame = 1.0f / static_cast<float>(frames);

  for (State::Voice& v : s.voices) {
    if (v.state != RenderState::Playing && v.state != RenderState::Releasing) continue;
    // Gain changes ramp across the block so volume and pan moves never click.
    const float stepLeft = (v.targetLeft - v.gainLeft) * perFrame;
    const float stepRight = (v.targetRight - v.gainRight) * perFrame;
    float left = v.gainLeft, right = v.gainRight;
    for (int f = 0; f < frames; ++f) {
      if (v.cursor >= static_cast<double>(v.count)) {
        if (!v.loop) {
          v.state = v.state == RenderState::Releasing ? RenderState::Free : RenderState::Done;
          break;
        }
        v.cursor = std::fmod(v.cursor, static_cast<double>(v.count));
      }
      const auto index = static_cast<std::size_t>(v.cursor);
      const float frac = static_cast<float>(v.cursor - static_cast<double>(index));
      float sample = v.samples[index];
      if (frac != 0.0f) {
        const float next =
            index + 1 < v.count ? v.samples[index + 1] : (v.loop ? v.samples[0] : 0.0f);
        sample += (next - sample) * frac;
      }
      if (v.state == RenderState::Releasing)
        sample *= static_cast<float>(v.fadeLeft--) / kFadeFrames;
      left += stepLeft;
      right += stepRight;
      interleaved[2 * f] += sample * left;
      interleaved[2 * f + 1] += sample * right;
      v.cursor += v.step;
      if (v.state == RenderState::Releasing && v.fadeLeft <= 0) {
        v.state = RenderState::Free;
        break;
      }
    }
    v.gainLeft = v.targetLeft;
    v.gainRight = v.targetRight;
  }

  const float masterStep = (s.masterTarget - s.masterGain) * perFrame;
  float master = s.masterGain;
  for (int f = 0; f < frames; ++f) {
    master += masterStep;
    interleaved[2 * f] = SoftLimit(interleaved[2 * f] * master);
    interleaved[2 * f + 1] = SoftLimit(interleaved[2 * f + 1] * master);
  }
  s.masterGain = s.masterTarget;
}

}  // namespace tov
