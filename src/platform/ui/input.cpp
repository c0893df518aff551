/*
 * Collects fed pointer, key and text events and turns them into one steady snapshot per frame. The
 * feed calls only append to a queue. BeginFrame drops the last frame's one-frame data, finishes
 * releases it held back, then applies the queue in feeding order. The key, text and pointer
 * getters read that result from the single static State, so their answers change only in
 * BeginFrame or Clear.
 */
#include "platform/ui/input.h"

#include <algorithm>
#include <variant>

#include "platform/ui/ui_system.h"

namespace tov::ui {
namespace {

struct KeyEvent {
  std::string key;
  bool down = false;
};
struct TextEvent {
  std::string text;
};
using Fed = std::variant<PointerEvent, KeyEvent, TextEvent>;

struct PointerState {
  int id = 0;
  glm::vec2 position{0.0f};
  bool down = false;
};

// held and pointers carry over between frames, while wentDown, wentUp, text and pointerEvents last
// one frame. deferredUps holds keys whose release waits for the next BeginFrame.
struct State {
  std::vector<Fed> queue;
  std::vector<std::string> held, wentDown, wentUp, deferredUps;
  std::string text;
  std::vector<PointerEvent> pointerEvents;
  std::vector<PointerState> pointers;
};

State& S() {
  static State s;
  return s;
}

bool Has(const std::vector<std::string>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}
void Remove(std::vector<std::string>& list, std::string_view key) {
  std::erase_if(list, [&](const std::string& k) { return k == key; });
}

// Adds an unknown id as a released pointer at the origin. The reference points into a vector, so
// it is good only until the next pointer is added.
PointerState& Pointer(int id) {
  for (auto& p : S().pointers)
    if (p.id == id) return p;
  S().pointers.push_back(PointerState{id, {0, 0}, false});
  return S().pointers.back();
}

void Feed(Fed event) {
  InstallSystems();
  S().queue.push_back(std::move(event));
}

}  // namespace

void Input::PointerDown(int id, glm::vec2 p) { Feed(PointerEvent{PointerPhase::Down, id, p}); }
void Input::PointerMove(int id, glm::vec2 p) { Feed(PointerEvent{PointerPhase::Move, id, p}); }
void Input::PointerUp(int id, glm::vec2 p) { Feed(PointerEvent{PointerPhase::Up, id, p}); }
void Input::KeyDown(std::string_view key) { Feed(KeyEvent{std::string(key), true}); }
void Input::KeyUp(std::string_view key) { Feed(KeyEvent{std::string(key), false}); }
void Input::TextInput(std::string_view utf8) {
  if (!utf8.empty()) Feed(TextEvent{std::string(utf8)});
}

bool Input::GetKey(std::string_view key) { return Has(S().held, key); }
bool Input::GetKeyDown(std::string_view key) { return Has(S().wentDown, key); }
bool Input::GetKeyUp(std::string_view key) { return Has(S().wentUp, key); }
const std::string& Input::inputString() { return S().text; }

bool Input::IsPointerDown(int id) {
  for (const auto& p : S().pointers)
    if (p.id == id) return p.down;
  return false;
}

// A touch is dropped in the same BeginFrame that applies its release, so this is already empty in
// that frame; the release position is found in FramePointerEvents.
std::optional<glm::vec2> Input::PointerPosition(int id) {
  for (const auto& p : S().pointers)
    if (p.id == id) return p.position;
  return std::nullopt;
}

const std::vector<PointerEvent>& Input::FramePointerEvents() { return S().pointerEvents; }

void Input::BeginFrame() {
  State& s = S();
  s.wentDown.clear();
  s.wentUp.clear();
  s.text.clear();
  s.pointerEvents.clear();
  // Releases held back from a tap in the last frame.
  for (const std::string& key : s.deferredUps) {
    Remove(s.held, key);
    s.wentUp.push_back(key);
  }
  s.deferredUps.clear();

  std::vector<Fed> queue;
  // Taking the queue out first means anything fed while it is being applied waits for the next
  // frame.
  queue.swap(s.queue);
  for (Fed& fed : queue) {
    if (auto* p = std::get_if<PointerEvent>(&fed)) {
      PointerState& state = Pointer(p->pointerId);
      state.position = p->position;
      if (p->phase == PointerPhase::Down) {
        state.down = true;
        // The driver's synthetic clicks are neither; a mouse moving by says nothing either.
        if (p->pointerId >= 0) lastInputWasTouch_ = true;
        if (p->pointerId == kMousePointer) lastInputWasTouch_ = false;
      }
      if (p->phase == PointerPhase::Up) state.down = false;
      // Every event is kept, so a tap within one frame still shows its Down and Up although the
      // pointer state ends as up.
      s.pointerEvents.push_back(*p);
    } else if (auto* k = std::get_if<KeyEvent>(&fed)) {
      if (k->down) {
        lastInputWasTouch_ = false;
        // Down, up, down between two frames: the second press cancels the waiting release, so the
        // key stays held with a single wentDown entry.
        if (Has(s.deferredUps, k->key)) Remove(s.deferredUps, k->key);
        // Repeated downs of a held key, as from key repeat, add no new wentDown.
        if (!Has(s.held, k->key)) {
          s.held.push_back(k->key);
          s.wentDown.push_back(k->key);
        }
      } else if (Has(s.wentDown, k->key)) {
        // Pressed and released between two frames: keep it held for this one.
        if (!Has(s.deferredUps, k->key)) s.deferredUps.push_back(k->key);
      } else if (Has(s.held, k->key)) {
        // A key held since an earlier frame is released at once. A release for a key that is not
        // held changes nothing.
        Remove(s.held, k->key);
        s.wentUp.push_back(k->key);
      }
    } else if (auto* t = std::get_if<TextEvent>(&fed)) {
      s.text += t->text;
    }
  }
  // Finished touches are forgotten; the mouse keeps its last position for hover tests.
  std::erase_if(s.pointers, [](const PointerState& p) { return !p.down && p.id >= 0; });
}

void Input::Clear() {
  // Events still queued are dropped too, so a host that set the touch flag has to set it again
  // after this.
  S() = State{};
  textInputWanted_ = false;
  lastInputWasTouch_ = false;
}

}  // namespace tov::ui
