// Mixer render and synthesis cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"
#include "platform/core/log.h"

namespace {

// One device callback's worth of mixing (1024 frames, ~23 ms of audio) with N voices.
void BM_MixerRenderBlock(benchmark::State& state) {
  tov::Debug::SetEcho(false);
  tov::Mixer mixer;
  const auto clip = tov::Synth::Tone(440, 2.0f, tov::Synth::Wave::Saw);
  for (int i = 0; i < state.range(0); ++i) mixer.Play(clip, 0.5f, true, (i % 3 - 1) * 0.5f);
  std::vector<float> out(2 * tov::Mixer::kDeviceFrames);
  for (auto _ : state) {
    mixer.Render(out.data(), tov::Mixer::kDeviceFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * tov::Mixer::kDeviceFrames * state.range(0));
}
BENCHMARK(BM_MixerRenderBlock)->Arg(1)->Arg(8)->Arg(32)->Arg(64);

// The per-frame main-thread cost with a full pool.
void BM_MixerAdvanceFullPool(benchmark::State& state) {
  tov::Mixer mixer;
  const auto clip = tov::Synth::Tone(440, 2.0f, tov::Synth::Wave::Sine);
  for (int i = 0; i < tov::Mixer::kMaxVoices; ++i) mixer.Play(clip, 0.5f, true);
  for (auto _ : state) mixer.Advance(1.0 / 60.0);
}
BENCHMARK(BM_MixerAdvanceFullPool);

// A cue and a music loop as the content code would make them at start-up.
void BM_SynthCue(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(tov::Synth::Sweep(600, 1400, 0.15f, tov::Synth::Wave::Square));
}
BENCHMARK(BM_SynthCue)->Unit(benchmark::kMicrosecond);

void BM_SynthMusicLoop(benchmark::State& state) {
  using tov::Synth::NoteHz;
  std::vector<tov::Synth::Note> melody;
  for (int bar = 0; bar < 8; ++bar)
    for (int n : {60, 64, 67, 72, 67, 64, 0, 62})
      melody.push_back({n ? NoteHz(n + bar % 2 * 2) : 0, 0.5f});
  for (auto _ : state) {
    auto lead = tov::Synth::Sequence(melody, 112, tov::Synth::Wave::Triangle);
    auto pad = tov::Synth::Chord({NoteHz(48), NoteHz(55), NoteHz(64)}, float(lead->Length()),
                                 tov::Synth::Wave::Sine, {0.5f, 0.5f, 0.6f, 0.5f}, 0.3f);
    benchmark::DoNotOptimize(tov::Synth::Mix({lead, pad}));
  }
}
BENCHMARK(BM_SynthMusicLoop)->Unit(benchmark::kMillisecond);

}  // namespace
