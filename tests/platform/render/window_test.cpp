/*
 * Checks the window's reported sizes, its translation of SDL events into the program's own, and
 * its frame cap. The event tests push raw events onto SDL's queue, drain them through the window
 * and compare type, order and contents. That queue belongs to the whole process, so the fixture
 * empties it before each test; events left over from earlier would upset the counts.
 */
#include <SDL.h>

#include <gtest/gtest.h>

#include "gl_fixture.h"

namespace tov::testing {
namespace {

class WindowTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // before it uses the window.
    if (IsSkipped()) return;
    std::vector<WindowEvent> stale;
    window().PollEvents(stale);  // start from an empty queue
  }
  static void PushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowTest, SizesMatchTheRequest) {
  EXPECT_EQ(window().Size(), glm::ivec2(kWidth, kHeight));
  EXPECT_EQ(window().DrawableSize(), glm::ivec2(kWidth, kHeight));
  EXPECT_FALSE(window().GlRenderer().empty());
}

TEST_F(WindowTest, KeysArriveWithLowerCaseNames) {
  const std::pair<SDL_Keycode, const char*> keys[] = {
      {SDLK_w, "w"},     {SDLK_a, "a"},   {SDLK_SPACE, "space"},  {SDLK_ESCAPE, "escape"},
      {SDLK_F11, "f11"}, {SDLK_UP, "up"}, {SDLK_RETURN, "return"}};
  for (const auto& [code, name] : keys) {
    PushKey(SDL_KEYDOWN, code);
    PushKey(SDL_KEYUP, code);
  }
  std::vector<WindowEvent> events;
  window().PollEvents(events);
  // Seven keys, down and up, make 14 events; a stray one would shift the pairs read at 2i and 2i +
  // 1.
  ASSERT_EQ(events.size(), 2 * std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(events[2 * i].type, WindowEventType::KeyDown);
    EXPECT_EQ(events[2 * i].key, keys[i].second);
    EXPECT_EQ(events[2 * i + 1].type, WindowEventType::KeyUp);
    EXPECT_EQ(events[2 * i + 1].key, keys[i].second);
  }
}

TEST_F(WindowTest, PointerTextAndQuitEventsAreTranslated) {
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 7;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.5f;
  SDL_PushEvent(&e);

  // SDL_Event is a union, so it is cleared between uses; old finger data would otherwise show
  // through as button fields.
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 30;
  e.button.y = 40;
  SDL_PushEvent(&e);

  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "\xC3\xA9t\xC3\xA9", sizeof(e.text.text));
  SDL_PushEvent(&e);

  e = SDL_Event{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);

  std::vector<WindowEvent> events;
  window().PollEvents(events);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, WindowEventType::FingerDown);
  EXPECT_EQ(events[0].fingerId, 7);
  // SDL gives touch positions as fractions of the window, so they are scaled to pixels; mouse
  // positions already are pixels.
  EXPECT_EQ(events[0].position, glm::vec2(0.25f * kWidth, 0.5f * kHeight));
  EXPECT_EQ(events[1].type, WindowEventType::MouseDown);
  EXPECT_EQ(events[1].button, 1);
  EXPECT_EQ(events[1].position, glm::vec2(30, 40));
  EXPECT_EQ(events[2].type, WindowEventType::TextInput);
  EXPECT_EQ(events[2].text, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(events[3].type, WindowEventType::Quit);

  WindowEvent none;
  EXPECT_FALSE(window().PollEvent(none));
}

TEST_F(WindowTest, FpsCapRejectsNegativeValues) {
  window().SetFpsCap(30);
  EXPECT_EQ(window().FpsCap(), 30);
  // A negative cap becomes 0; it does not leave the earlier 30 in force.
  window().SetFpsCap(-5);
  EXPECT_EQ(window().FpsCap(), 0);
}

}  // namespace
}  // namespace tov::testing
