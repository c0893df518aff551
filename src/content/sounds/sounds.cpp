#include "content/sounds/sounds.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/core/engine.h"
#include "platform/core/keyed_file.h"

namespace tov::sounds {

namespace {

using Synth::Envelope;
using Synth::Note;
using Synth::NoteHz;
using Synth::Wave;
using Type = SoundManager::SoundType;

constexpr float kMusicVolume = 0.35f;

// Short plucks and pings; cues stay under about 1.5 s so they never crowd each other.
constexpr Envelope kPluck{0.004f, 0.08f, 0.35f, 0.06f};
constexpr Envelope kPing{0.003f, 0.12f, 0.25f, 0.10f};
constexpr Envelope kSoft{0.02f, 0.10f, 0.6f, 0.12f};

AudioClipPtr MakeGameCompletion() {
  // A rising major arpeggio that lands on a bright chord.
  const AudioClipPtr run = Synth::Sequence(
      {{NoteHz(72), 0.5f}, {NoteHz(76), 0.5f}, {NoteHz(79), 0.5f}, {NoteHz(84), 0.5f}}, 240.0f,
      Wave::Triangle, kPluck, 0.55f);
  const AudioClipPtr chord = Synth::Chord({NoteHz(72), NoteHz(76), NoteHz(79), NoteHz(84)}, 0.9f,
                                          Wave::Triangle, {0.01f, 0.25f, 0.45f, 0.4f}, 0.5f);
  return Synth::Concat({run, chord});
}

AudioClipPtr MakeGameLose() {
  // Three falling notes and a low, fading minor chord.
  const AudioClipPtr fall =
      Synth::Sequence({{NoteHz(67), 0.75f}, {NoteHz(63), 0.75f}, {NoteHz(60), 0.75f}}, 200.0f,
                      Wave::Triangle, kSoft, 0.5f);
  const AudioClipPtr low = Synth::Chord({NoteHz(48), NoteHz(51), NoteHz(55)}, 0.8f, Wave::Sine,
                                        {0.02f, 0.2f, 0.5f, 0.45f}, 0.55f);
  return Synth::Concat({fall, low});
}

AudioClipPtr MakeGameplayBG() {
  // A light two-bar phrase over a walking bass.
  const AudioClipPtr tune = Synth::Sequence({{NoteHz(74), 0.5f},
                                             {NoteHz(76), 0.5f},
                                             {NoteHz(79), 1.0f},
                                             {NoteHz(76), 0.5f},
                                             {NoteHz(74), 0.5f},
                                             {NoteHz(71), 1.0f}},
                                            140.0f, Wave::Triangle, kPluck, 0.4f);
  const AudioClipPtr bass = Synth::Sequence(
      {{NoteHz(43), 1.0f}, {NoteHz(47), 1.0f}, {NoteHz(50), 1.0f}, {NoteHz(47), 1.0f}}, 140.0f,
      Wave::Sine, kSoft, 0.45f);
  return Synth::Mix({tune, bass});
}

AudioClipPtr MakeButtonClick() {
  const AudioClipPtr tick =
      Synth::Tone(1320.0f, 0.05f, Wave::Sine, {0.002f, 0.02f, 0.2f, 0.02f}, 0.5f);
  const AudioClipPtr body = Synth::Noise(0.03f, {0.001f, 0.01f, 0.2f, 0.015f}, 3000.0f, 0.25f, 7);
  return Synth::Mix({tick, body});
}

AudioClipPtr MakeSpinWheel() {
  // A run of clicks that slows down, like a wheel passing its pegs.
  std::vector<AudioClipPtr> parts;
  float gap = 0.035f;
  for (int i = 0; i < 12; ++i) {
    parts.push_back(Synth::Tone(i % 2 ? 1500.0f : 1700.0f, 0.025f, Wave::Square,
                                {0.002f, 0.01f, 0.3f, 0.01f}, 0.25f));
    parts.push_back(Synth::Silence(gap));
    gap *= 1.18f;
  }
  return Synth::Concat(parts);
}

AudioClipPtr MakeCoin() {
  // The classic two-note coin: a short B then a held E above it.
  const AudioClipPtr first = Synth::Tone(NoteHz(83), 0.07f, Wave::Square, kPluck, 0.35f);
  const AudioClipPtr second =
      Synth::Tone(NoteHz(88), 0.22f, Wave::Square, {0.003f, 0.05f, 0.5f, 0.12f}, 0.35f);
  return Synth::Concat({first, second});
}

AudioClipPtr MakeMenuBg() {
  // Four slow, warm chords.
  std::vector<AudioClipPtr> chords;
  const std::array<std::array<int, 3>, 4> progression{
      {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};
  for (const auto& c : progression)
    chords.push_back(Synth::Chord({NoteHz(c[0]), NoteHz(c[1]), NoteHz(c[2])}, 0.6f, Wave::Sine,
                                  {0.05f, 0.1f, 0.7f, 0.2f}, 0.45f));
  return Synth::Concat(chords);
}

AudioClipPtr MakeShapeSwitch() {
  // A quick upward whoosh with a little magic shimmer.
  const AudioClipPtr rise =
      Synth::Sweep(260.0f, 1400.0f, 0.28f, Wave::Sine, {0.01f, 0.05f, 0.7f, 0.1f}, 0.45f);
  const AudioClipPtr air = Synth::Noise(0.28f, {0.05f, 0.05f, 0.5f, 0.15f}, 1800.0f, 0.22f, 11);
  return Synth::Mix({rise, air});
}

AudioClipPtr MakeDiamond() {
  // A high sparkle: a fast arpeggio of bell-like sines.
  return Synth::Sequence(
      {{NoteHz(88), 0.5f}, {NoteHz(92), 0.5f}, {NoteHz(95), 0.5f}, {NoteHz(100), 1.0f}}, 320.0f,
      Wave::Sine, kPing, 0.5f);
}

AudioClipPtr MakeStopEnemies() {
  // Everything freezes: a square sweep falling hard, then an icy high ping.
  const AudioClipPtr fall =
      Synth::Sweep(900.0f, 110.0f, 0.4f, Wave::Square, {0.005f, 0.05f, 0.6f, 0.1f}, 0.3f);
  const AudioClipPtr ice = Synth::Tone(NoteHz(96), 0.25f, Wave::Sine, kPing, 0.4f);
  return Synth::Concat({fall, ice});
}

AudioClipPtr MakeSlowEnemies() {
  // A lazy, sagging glide.
  return Synth::Sweep(620.0f, 240.0f, 0.7f, Wave::Triangle, {0.02f, 0.1f, 0.7f, 0.2f}, 0.5f);
}

AudioClipPtr MakeFastPlayer() {
  // A quick rising run that ends high: speed.
  const AudioClipPtr rise =
      Synth::Sweep(300.0f, 1200.0f, 0.18f, Wave::Saw, {0.005f, 0.03f, 0.7f, 0.04f}, 0.25f);
  const AudioClipPtr run = Synth::Sequence(
      {{NoteHz(79), 0.5f}, {NoteHz(83), 0.5f}, {NoteHz(86), 0.5f}, {NoteHz(91), 1.0f}}, 420.0f,
      Wave::Triangle, kPluck, 0.45f);
  return Synth::Concat({rise, run});
}

// Everything the background track is made from but the arrangement in MakeBackgroundTrack:
// eight bars at 100 beats a minute in C, I-vi-IV-V twice. The kept copy of the track is
// keyed by it (and by kTrackVersion and the synthesiser's own version).
struct TrackScore {
  float bpm = 100.0f;
  std::array<std::array<int, 3>, 4> chords{
      {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};
  // MIDI note (0: a rest) and length in beats.
  std::array<std::pair<int, float>, 39> tune{
      {{76, 1.0f}, {79, 0.5f}, {76, 0.5f}, {72, 1.0f}, {0, 1.0f},  //
       {76, 1.0f}, {72, 0.5f}, {69, 0.5f}, {72, 1.0f}, {0, 1.0f},  //
       {77, 1.0f}, {76, 0.5f}, {74, 0.5f}, {72, 1.0f}, {0, 1.0f},  //
       {74, 1.0f}, {71, 0.5f}, {74, 0.5f}, {79, 1.0f}, {0, 1.0f},  //
       {84, 1.0f}, {83, 0.5f}, {79, 0.5f}, {76, 1.0f}, {0, 1.0f},  //
       {76, 1.0f}, {74, 0.5f}, {72, 0.5f}, {69, 1.0f}, {0, 1.0f},  //
       {72, 1.0f}, {74, 0.5f}, {76, 0.5f}, {77, 1.0f}, {0, 1.0f},  //
       {79, 1.0f}, {74, 0.5f}, {71, 0.5f}, {72, 2.0f}}};
  Envelope bassEnvelope = kSoft;
  float bassVolume = 0.5f;
  Envelope padEnvelope{0.08f, 0.3f, 0.6f, 0.3f};
  float padVolume = 0.3f;
  Envelope tuneEnvelope = kPluck;
  float tuneVolume = 0.35f;
};
constexpr TrackScore kTrack{};
// Bump when MakeBackgroundTrack arranges the score differently.
constexpr int kTrackVersion = 1;

std::uint64_t TrackKey() {
  Fnv64 h;
  h.Value(kTrackVersion);
  h.Value(Synth::kVersion);
  h.Value(Synth::kSampleRate);
  h.Value(Synth::kMaxPeak);
  h.Value(Synth::kMinEdge);
  h.Value(kTrack.bpm);
  h.Value(kTrack.chords);
  for (const auto& [note, beats] : kTrack.tune) {
    h.Value(note);
    h.Value(beats);
  }
  for (const Envelope& e : {kTrack.bassEnvelope, kTrack.padEnvelope, kTrack.tuneEnvelope})
    h.Value(e);
  for (const float v : {kTrack.bassVolume, kTrack.padVolume, kTrack.tuneVolume}) h.Value(v);
  return h.value();
}

// In a browser a thread started from a worker waits for the page's main thread to hand it
// a worker, and the main thread may itself be waiting for this track: made in turn there.
#ifdef __EMSCRIPTEN__
constexpr std::launch kLayerLaunch = std::launch::deferred;
#else
constexpr std::launch kLayerLaunch = std::launch::async;
#endif

AudioClipPtr MakeBackgroundTrack() {
  // A bass, soft chords and a playful tune. Every layer ends on its last beat, so the loop
  // has no seam. The layers (and each chord of the pads) are made side by side: this is the
  // clip a starting scene waits for when it is neither kept nor made yet.
  const float bpm = kTrack.bpm;
  std::vector<Note> bass;
  std::vector<std::future<AudioClipPtr>> pads;
  for (int round = 0; round < 2; ++round)
    for (const auto& c : kTrack.chords) {
      const float root = NoteHz(c[0] - 24);
      bass.insert(bass.end(),
                  {{root, 1.0f}, {root * 1.5f, 1.0f}, {root, 1.0f}, {root * 1.5f, 1.0f}});
      pads.push_back(std::async(kLayerLaunch, [c, bpm] {
        return Synth::Chord({NoteHz(c[0]), NoteHz(c[1]), NoteHz(c[2])}, 4.0f * 60.0f / bpm,
                            Wave::Sine, kTrack.padEnvelope, kTrack.padVolume);
      }));
    }
  std::vector<Note> tune;
  for (const auto& [note, beats] : kTrack.tune) tune.push_back({note ? NoteHz(note) : 0.0f, beats});
  auto bassLine = std::async(kLayerLaunch, [&bass, bpm] {
    return Synth::Sequence(bass, bpm, Wave::Sine, kTrack.bassEnvelope, kTrack.bassVolume);
  });
  const AudioClipPtr tuneLine =
      Synth::Sequence(tune, bpm, Wave::Triangle, kTrack.tuneEnvelope, kTrack.tuneVolume);
  AudioClipPtr padLine;
  {
    std::vector<AudioClipPtr> padClips;
    for (auto& pad : pads) padClips.push_back(pad.get());
    padLine = Synth::Concat(padClips);
  }  // the chords go before the mix: the track is megabytes a layer
  return Synth::Mix({bassLine.get(), padLine, tuneLine});
}

}  // namespace

std::vector<float> BackgroundTrackSamples(const std::string& keptFile) {
  const std::uint64_t key = TrackKey();
  if (!keptFile.empty()) {
    const KeyedFileRead kept = ReadKeyedFile(keptFile, key);
    if (kept.status == KeyedFileStatus::Read && kept.bytes.size() % sizeof(float) == 0) {
      std::vector<float> samples(kept.bytes.size() / sizeof(float));
      std::memcpy(samples.data(), kept.bytes.data(), kept.bytes.size());
      return samples;
    }
    if (kept.status == KeyedFileStatus::Damaged || kept.status == KeyedFileStatus::Read)
      Debug::Log("Sounds: the kept music " + keptFile + " is damaged; making it again");
  }
  std::vector<float> samples = MakeBackgroundTrack()->Samples();
  if (!keptFile.empty())
    WriteKeyedFile(keptFile, key,
                   std::span(reinterpret_cast<const std::uint8_t*>(samples.data()),
                             samples.size() * sizeof(float)));
  return samples;
}

namespace {

// A clip made on first use from `make`, named `name` at once.
AudioClipPtr Later(const char* name, AudioClipPtr (*make)()) {
  return std::make_shared<AudioClip>(
      name, std::function<std::vector<float>()>([make] { return make()->Samples(); }),
      Synth::kSampleRate);
}

struct Library {
  std::array<AudioClipPtr, 12> cues;  // by the value of the sound type
  AudioClipPtr music;
  std::string keptMusic;  // set on the main thread before the worker starts
  // A plain thread and flag rather than std::jthread, which libc++ 14 (the web build) lacks.
  std::atomic<bool> stopRequested{false};
  std::thread worker;

  Library() {
    auto put = [this](Type type, const char* name, AudioClipPtr (*make)()) {
      cues[static_cast<std::size_t>(type)] = Later(name, make);
    };
    put(Type::GameCompletion, "GameCompletion", MakeGameCompletion);
    put(Type::GameLose, "GameLose", MakeGameLose);
    put(Type::GameplayBG, "GameplayBG", MakeGameplayBG);
    put(Type::ButtonClick, "ButtonClick", MakeButtonClick);
    put(Type::SpinWheel, "SpinWheel", MakeSpinWheel);
    put(Type::Coin, "Coin", MakeCoin);
    put(Type::MenuBg, "MenuBg", MakeMenuBg);
    put(Type::ShapeSwitch, "ShapeSwitch", MakeShapeSwitch);
    put(Type::Diamond, "Diamond", MakeDiamond);
    put(Type::StopEnemies, "StopEnemies", MakeStopEnemies);
    put(Type::SlowEnemies, "SlowEnemies", MakeSlowEnemies);
    put(Type::FastPlayer, "FastPlayer", MakeFastPlayer);
    music = std::make_shared<AudioClip>(
        "Background Music",
        std::function<std::vector<float>()>([this] { return BackgroundTrackSamples(keptMusic); }),
        Synth::kSampleRate);
  }
  // Stops the worker before the clips go.
  ~Library() {
    stopRequested = true;
    if (worker.joinable()) worker.join();
  }
};

Library& Clips() {
  static Library library;
  return library;
}

}  // namespace

AudioClipPtr Cue(SoundManager::SoundType type) {
  const auto index = static_cast<std::size_t>(type);
  const auto& cues = Clips().cues;
  return index < cues.size() ? cues[index] : nullptr;
}

AudioClipPtr BackgroundTrack() { return Clips().music; }

void MakeInBackground(const std::string& keptMusicFile) {
  Library& library = Clips();
  if (library.worker.joinable()) return;
  library.keptMusic = keptMusicFile;
  library.stopRequested = false;
  library.worker = std::thread([&library] {
    try {
      // The music first: the sound service starts it as soon as a scene with it starts.
      library.music->Make();
      for (const AudioClipPtr& cue : library.cues) {
        if (library.stopRequested) return;
        cue->Make();
      }
    } catch (const std::exception& e) {
      // What is left is made when it is first played.
      Debug::Log(std::string("Sounds: the worker stopped: ") + e.what());
    }
  });
}

void StopBackgroundWork() {
  Library& library = Clips();
  if (!library.worker.joinable()) return;
  library.stopRequested = true;
  library.worker.join();
}

void AssignClips(SoundManager& service) {
  service.gameCompletion = Cue(Type::GameCompletion);
  service.gameLose = Cue(Type::GameLose);
  service.gameplayBG = Cue(Type::GameplayBG);
  service.buttonClick = Cue(Type::ButtonClick);
  service.spinWheel = Cue(Type::SpinWheel);
  service.coin = Cue(Type::Coin);
  service.menuBg = Cue(Type::MenuBg);
  service.shapeSwitch = Cue(Type::ShapeSwitch);
  service.diamond = Cue(Type::Diamond);
  service.stopEnemies = Cue(Type::StopEnemies);
  service.slowEnemies = Cue(Type::SlowEnemies);
  service.fastPlayer = Cue(Type::FastPlayer);
}

GameObject* CreateSoundService() {
  // One scope: the sources are set up before anything wakes, and the service decides in
  // its Awake whether it stays.
  ConstructionScope scope;
  GameObject* root = CreateGameObject("SoundManager");
  auto* service = root->AddComponent<SoundManager>();
  AssignClips(*service);

  auto* music =
      CreateGameObject("backgroundAudioSource", root->transform())->AddComponent<AudioSource>();
  music->playOnAwake = false;
  music->loop = true;
  music->clip = BackgroundTrack();
  music->volume(kMusicVolume);
  service->backgroundAudioSource = music;

  auto* cues = CreateGameObject("audioSource", root->transform())->AddComponent<AudioSource>();
  cues->playOnAwake = false;
  service->audioSource = cues;
  return root;
}

}  // namespace tov::sounds
