/*
 * Checks a dropdown from both sides: taps that open its list and pick a row, and code or driver
 * calls that set the value directly. The fixture builds one dropdown with three options and
 * records each reported change in a shared vector. Tests compare that record with the value, the
 * caption and the expanded state, which have to agree after each route. While open, the list is a
 * separate object whose rows are found under its "Content" child.
 */
#include <vector>

#include "platform/ui/driver_hooks.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/theme.h"
#include "ui_test_util.h"

namespace tov::ui::testing {
namespace {

class DropdownTest : public UiTest {
 public:
  void SetUp() override {
    canvas = MakeCanvas();
    dropdown = Make({100, 100});
    world.Step(1);
  }
  Dropdown* Make(glm::vec2 topLeft) {
    Dropdown* d = theme::MakeDropdown(canvas->transform(), "dropDown", {"Easy", "Medium", "Hard"},
                                      theme::Place::At({0, 0}, topLeft, {400, 90}));
    // Each dropdown made here reports to the same vector, so a test that makes a second one sees
    // the changes of both.
    d->onValueChanged.AddListener([this](int v) { values.push_back(v); });
    return d;
  }
  std::string Caption() const { return dropdown->captionText->text; }
  // The open list's option rows, in order.
  std::vector<GameObject*> Items() const {
    // Stays empty while no list is open. The rows belong to the list that is open now, so call
    // this again after reopening instead of keeping the pointers.
    std::vector<GameObject*> items;
    GameObject* list = dropdown->ListObject();
    if (!list) return items;
    Transform* content = list->transform()->Find("Content");
    for (int i = 0; content && i < content->childCount(); ++i)
      items.push_back(content->GetChild(i)->gameObject());
    return items;
  }

  GameObject* canvas = nullptr;
  Dropdown* dropdown = nullptr;
  std::vector<int> values;
};

TEST_F(DropdownTest, ClickOpensTheListAndAnOptionChoosesIt) {
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(Caption(), "Easy");
  Tap(Center(dropdown->gameObject()));
  ASSERT_TRUE(dropdown->IsExpanded());
  const std::vector<GameObject*> items = Items();
  ASSERT_EQ(items.size(), 3u);
  // The rows sit in order just below the control, as wide as it.
  const PixelRect control = dropdown->GetComponent<RectTransform>()->ScreenRect();
  float lastY = control.y;
  for (GameObject* item : items) {
    const PixelRect r = item->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_GE(r.y, lastY);
    EXPECT_GE(r.x, control.x);
    EXPECT_LE(r.x + r.w, control.x + control.w);
    // Moves to the bottom edge of this row, so the next row may touch it but not overlap it.
    lastY = r.y + r.h;
  }
  EXPECT_EQ(items[1]->GetComponentInChildren<Text>()->text, "Medium");

  Tap(Center(items[2]));
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(Caption(), "Hard");
  EXPECT_EQ(values, std::vector<int>{2});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), dropdown->gameObject());
  // The expanded flag drops with the tap, while the list object is given one more frame to
  // disappear.
  world.Step(1);
  EXPECT_TRUE(Items().empty()) << "the list is gone";

  // Choosing the option already chosen changes nothing.
  Tap(Center(dropdown->gameObject()));
  Tap(Center(Items()[2]));
  EXPECT_EQ(values, std::vector<int>{2});
}

TEST_F(DropdownTest, AClickOutsideTheOpenListClosesItAndReachesNothingElse) {
  int clicks = 0;
  MakeButton(canvas, "Behind", {1200, 700}, {300, 120}, &clicks);
  Tap(Center(dropdown->gameObject()));
  ASSERT_TRUE(dropdown->IsExpanded());
  // The centre of Behind, which spans x 1200 to 1500 and y 700 to 820, so the button would be
  // clicked if the open list let the press through.
  Tap({1350, 760});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(clicks, 0) << "the open list blocks what lies under it";
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(dropdown->value(), 0);
  // A second click on the control closes the list too.
  Tap(Center(dropdown->gameObject()));
  Tap(Center(dropdown->gameObject()));
  EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(DropdownTest, NearTheBottomTheListOpensAbove) {
  // The control ends at y 960 + 90 = 1050, which leaves 30 of 1080 units below it, too little for
  // three rows.
  Dropdown* low = Make({100, 960});
  world.Step(1);
  Tap(Center(low->gameObject()));
  ASSERT_TRUE(low->IsExpanded());
  const PixelRect control = low->GetComponent<RectTransform>()->ScreenRect();
  // The rows' container is measured rather than the list object itself.
  const PixelRect list = low->ListObject()
                             ->transform()
                             ->Find("Content")
                             ->gameObject()
                             ->GetComponent<RectTransform>()
                             ->ScreenRect();
  EXPECT_LE(list.y + list.h, control.y);
  EXPECT_GE(list.y, 0.0f);
}

TEST_F(DropdownTest, ValueFromCodeStaysWithinTheOptions) {
  // Clamped to the last index, 2, and listeners are told 2, not 7. In the same way -3 becomes 0,
  // after which setting 0 is no change and adds no entry.
  dropdown->value(7);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(Caption(), "Hard");
  dropdown->value(-3);
  EXPECT_EQ(dropdown->value(), 0);
  dropdown->value(0);
  EXPECT_EQ(values, (std::vector<int>{2, 0})) << "listeners run only when the value changes";
  // The caption follows even though no listener runs.
  dropdown->SetValueWithoutNotify(1);
  EXPECT_EQ(Caption(), "Medium");
  EXPECT_EQ(values.size(), 2u);
  dropdown->onValueChanged.RemoveAllListeners();
  // Without options the value falls from 1 back to 0 and the caption empties; options added
  // afterwards show their first entry at once.
  dropdown->ClearOptions();
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(Caption(), "");
  dropdown->AddOptions({"One", "Two"});
  EXPECT_EQ(Caption(), "One");
}

TEST_F(DropdownTest, ANonInteractableDropdownDoesNotOpen) {
  dropdown->interactable = false;
  Tap(Center(dropdown->gameObject()));
  EXPECT_FALSE(dropdown->IsExpanded());
  // The driver is refused in the same way as a tap, so it cannot set a value that a person could
  // not.
  EXPECT_FALSE(SelectDropdown(*dropdown->gameObject(), 1));
  EXPECT_EQ(dropdown->value(), 0);
}

TEST_F(DropdownTest, DriverSelectionChoosesAsAPersonWould) {
  Tap(Center(dropdown->gameObject()));
  ASSERT_TRUE(SelectDropdown(*dropdown->gameObject(), 1));
  EXPECT_FALSE(dropdown->IsExpanded()) << "the list closes";
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(values, std::vector<int>{1});
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), dropdown->gameObject());
  // An index outside 0 to 2 is refused and leaves the value at 1, unlike value(), which clamps.
  EXPECT_FALSE(SelectDropdown(*dropdown->gameObject(), 3));
  EXPECT_FALSE(SelectDropdown(*dropdown->gameObject(), -1));
  EXPECT_EQ(dropdown->value(), 1);
}

TEST_F(DropdownTest, HidingTheControlClosesItsList) {
  Tap(Center(dropdown->gameObject()));
  ASSERT_TRUE(dropdown->IsExpanded());
  // Closes without a tap or a choice. The flag is checked at once, the list object after one
  // frame.
  dropdown->gameObject()->SetActive(false);
  EXPECT_FALSE(dropdown->IsExpanded());
  world.Step(1);
  EXPECT_EQ(canvas->transform()->Find("Dropdown List"), nullptr);
}

}  // namespace
}  // namespace tov::ui::testing
