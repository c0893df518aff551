/*
 * Stands in for an ad network: chance decides whether an ad is loaded, and at most one full-screen
 * ad is held in showing_ and timed. The public show calls meet in Show, which either posts a
 * refusal or stores the callback; Advance or Close later ends the ad through Finish, which records
 * the result and posts the callback. This state has no lock, so these calls belong on one thread.
 * App states take another path: NotifyAppState queues them under workerMutex_, and WorkerLoop
 * hands them to the listeners on its own thread.
 */
#include "platform/services/ad_simulator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/core/log.h"

namespace tov {
namespace {

bool IsRewardedKind(AdKind kind) {
  return kind == AdKind::RewardedVideo || kind == AdKind::RewardedInterstitial;
}

// The result is a slot in loaded_, so the kinds must keep the values 0 to 3.
std::size_t Index(AdKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

std::optional<double> ParseFillRate(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // Plain decimals only ("0.25", "-1", ".5"): no '+', exponent, hex, inf or nan. The text
  // is checked here and converted by strtod, because not every standard library has
  // from_chars for double (emscripten's libc++ 14 has none).
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.' && !point)
      point = true;
    else if (!(c == '-' && i == 0))
      return std::nullopt;
  }
  // Text such as "-" or "." passes the character check but holds no number.
  if (digits == 0) return std::nullopt;
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // A long enough row of digits overflows to infinity in strtod.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

AdSimulator::AdSimulator(MainThreadExecutor postToMainThread, EventLog& events,
                         AdSimulatorSettings settings)
    : post_(std::move(postToMainThread)),
      events_(events),
      settings_(settings),
      rng_(settings.seed) {
  assert(post_ && "the ads simulator needs a main-thread executor");
  SetFillRate(settings.fillRate);
  // The negated test also catches NaN, for which every such comparison is false: -1 and NaN both
  // become 0.
  if (!(settings_.closableAfterSeconds >= 0)) settings_.closableAfterSeconds = 0;
  if (!(settings_.rewardedSeconds >= 0)) settings_.rewardedSeconds = 0;
  // Started last, when the state that WorkerLoop uses is ready.
  worker_ = std::thread([this] { WorkerLoop(); });
}

AdSimulator::~AdSimulator() {
  {
    std::lock_guard lock(workerMutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  workerWake_.notify_all();
  worker_.join();
}

void AdSimulator::Initialize(std::function<void()> onComplete) {
  ++initializeCount_;
  events_.Append({{"kind", "ad"}, {"type", "initialize"}});
  if (onComplete) post_(std::move(onComplete));
}

void AdSimulator::ShowBanner(BannerPosition position, BannerType type) {
  banner_ = BannerState{true, position, type};
  events_.Append({{"kind", "ad"},
                  {"type", "banner"},
                  {"position", std::string(NameOf(position))},
                  {"size", std::string(NameOf(type))}});
}

void AdSimulator::HideBanner() {
  banner_.visible = false;
  events_.Append({{"kind", "ad"}, {"type", "banner_hide"}});
}

bool AdSimulator::IsInterstitialAvailable() { return Check(AdKind::Interstitial); }
bool AdSimulator::IsAppOpenAvailable() { return Check(AdKind::AppOpen); }
bool AdSimulator::IsRewardedVideoAvailable() { return Check(AdKind::RewardedVideo); }
bool AdSimulator::IsRewardedInterstitialAvailable() { return Check(AdKind::RewardedInterstitial); }

void AdSimulator::ShowInterstitial(std::function<void()> onClosed) {
  Show(AdKind::Interstitial, std::move(onClosed), {});
}
void AdSimulator::ShowAppOpen(std::function<void()> onClosed) {
  Show(AdKind::AppOpen, std::move(onClosed), {});
}
void AdSimulator::ShowRewardedVideo(std::function<void(bool)> onComplete) {
  Show(AdKind::RewardedVideo, {}, std::move(onComplete));
}
void AdSimulator::ShowRewardedInterstitial(std::function<void(bool)> onComplete) {
  Show(AdKind::RewardedInterstitial, {}, std::move(onComplete));
}

Ads::ListenerId AdSimulator::AddAppStateListener(AppStateListener listener) {
  return listeners_.Add(std::move(listener));
}

void AdSimulator::RemoveAppStateListener(ListenerId id) { listeners_.Remove(id); }

void AdSimulator::PostToMainThread(std::function<void()> work) {
  if (work) post_(std::move(work));
}

void AdSimulator::SetFillRate(double fillRate) {
  // NaN is handled apart because clamp would not bring it into range. It also compares unequal to
  // the 0 used instead, so it gets logged.
  const double clamped = std::isnan(fillRate) ? 0.0 : std::clamp(fillRate, 0.0, 1.0);
  if (clamped != fillRate)
    Debug::Log("ads: fill rate " + std::to_string(fillRate) + " is outside 0..1, using " +
               std::to_string(clamped));
  settings_.fillRate = clamped;
}

void AdSimulator::SetRandomSource(std::function<double()> uniform01) {
  // After an empty function, Roll goes back to rng_, which continues where it stopped and is not
  // reseeded.
  random_ = std::move(uniform01);
}

double AdSimulator::Roll() {
  if (random_) return random_();
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

// A loaded ad stays loaded, without another roll, until Show uses it. Otherwise one roll decides:
// at a rate of 0.25, a roll of 0.1 loads and 0.25 does not. With rolls in [0, 1), a rate of 0
// never loads and 1 always does.
bool AdSimulator::Available(AdKind kind) {
  bool& loaded = loaded_[Index(kind)];
  if (!loaded) loaded = Roll() < settings_.fillRate;
  return loaded;
}

// Not a passive query: it may roll and load the ad, which then stays ready for a later Show.
bool AdSimulator::Check(AdKind kind) {
  const bool available = Available(kind);
  events_.Append(
      {{"kind", "ad_check"}, {"type", std::string(NameOf(kind))}, {"available", available}});
  return available;
}

// Callers pass the callback that suits the kind and leave the other empty. A refusal is answered
// too, with false for rewarded kinds, so whoever waits for the callback can go on.
void AdSimulator::Show(AdKind kind, std::function<void()> onClosed,
                       std::function<void(bool)> onRewarded) {
  // A second full-screen ad never stacks on the first; it does not use up a loaded ad.
  const bool available = !showing_ && Available(kind);
  events_.Append({{"kind", "ad"}, {"type", std::string(NameOf(kind))}, {"available", available}});
  if (!available) {
    if (showing_) Debug::Log("ads: " + std::string(NameOf(kind)) + " refused, another ad shows");
    if (onClosed) post_(std::move(onClosed));
    if (onRewarded) post_([cb = std::move(onRewarded)] { cb(false); });
    return;
  }
  loaded_[Index(kind)] = false;
  showing_ = Showing{kind, 0.0, std::move(onClosed), std::move(onRewarded)};
}

// Ignores zero, negative, NaN and infinite times; the last two would spoil elapsed for good. With
// the default 5 seconds, steps of 3 and 2.5 reach 5.5 and pay. Other kinds only collect time here
// and wait for Close.
void AdSimulator::Advance(double realSeconds) {
  if (!showing_ || !(realSeconds > 0) || std::isinf(realSeconds)) return;
  showing_->elapsed += realSeconds;
  if (IsRewardedKind(showing_->kind) && showing_->elapsed >= settings_.rewardedSeconds)
    Finish(true);
}

// With the default delay of 2 seconds, an interstitial refuses at 1.5 and closes at 2.
bool AdSimulator::Close() {
  if (!showing_) return false;
  if (IsRewardedKind(showing_->kind)) {
    Finish(false);  // a finished countdown has already closed and paid
    return true;
  }
  if (showing_->elapsed < settings_.closableAfterSeconds) return false;
  Finish(false);
  return true;
}

// Needs an ad in showing_. The ad is moved out and cleared first, so a callback that runs inside
// post_ can already show the next one.
void AdSimulator::Finish(bool rewarded) {
  Showing done = std::move(*showing_);
  showing_.reset();
  nlohmann::json entry = {{"kind", "ad_result"}, {"type", std::string(NameOf(done.kind))}};
  if (IsRewardedKind(done.kind)) entry["rewarded"] = rewarded;
  // Recorded before the callback is posted: an inline executor may run it (and its next
  // request) at once.
  events_.Append(std::move(entry));
  if (done.onRewarded) post_([cb = std::move(done.onRewarded), rewarded] { cb(rewarded); });
  if (done.onClosed) post_(std::move(done.onClosed));
}

// At 1.5 seconds into a 5 second rewarded ad, 3.5 are left. The closable test for the other kinds
// must match the one in Close.
std::optional<AdOverlay> AdSimulator::CurrentOverlay() const {
  if (!showing_) return std::nullopt;
  AdOverlay o;
  o.kind = showing_->kind;
  if (IsRewardedKind(o.kind)) {
    o.secondsLeft = std::max(0.0, settings_.rewardedSeconds - showing_->elapsed);
    o.totalSeconds = settings_.rewardedSeconds;
    o.closable = true;
    o.rewarded = true;
  } else {
    o.secondsLeft = std::max(0.0, settings_.closableAfterSeconds - showing_->elapsed);
    o.totalSeconds = settings_.closableAfterSeconds;
    o.closable = showing_->elapsed >= settings_.closableAfterSeconds;
  }
  return o;
}

void AdSimulator::NotifyAppState(AppState state) {
  {
    std::lock_guard lock(workerMutex_);
    pendingStates_.push_back(state);
  }
  workerWake_.notify_one();
}

bool AdSimulator::ReportWindowState(AppState state) {
  return windowState_.Report(state, [this](AppState changed) { NotifyAppState(changed); });
}

void AdSimulator::WaitForAppStateDelivery() {
  assert(std::this_thread::get_id() != worker_.get_id() && "waiting from a listener deadlocks");
  std::unique_lock lock(workerMutex_);
  // An empty queue is not enough: WorkerLoop removes a state before delivering it, and delivering_
  // covers that gap.
  workerIdle_.wait(lock, [this] { return pendingStates_.empty() && delivering_ == 0; });
}

// A single thread takes states from the front, so they are delivered in queue order. stopping_
// alone does not end the loop: with two states queued, both go out before it returns.
void AdSimulator::WorkerLoop() {
  std::unique_lock lock(workerMutex_);
  for (;;) {
    workerWake_.wait(lock, [this] { return stopping_ || !pendingStates_.empty(); });
    if (pendingStates_.empty()) return;  // stopping, with nothing left to deliver
    const AppState state = pendingStates_.front();
    pendingStates_.pop_front();
    ++delivering_;
    // Listeners run without the lock, so they can call NotifyAppState themselves.
    lock.unlock();
    listeners_.Deliver(state);
    lock.lock();
    --delivering_;
    workerIdle_.notify_all();
  }
}

}  // namespace tov
