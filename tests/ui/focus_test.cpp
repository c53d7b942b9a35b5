// The focus any touchable control joins: Tab in reading order, the arrows straight that way,
// Return and Space press, a dialog keeps the focus inside it and gives it back, a scroll view
// brings its focused item into view, a text field keeps its keys, and a board screen leaves the
// keys to the board while no dialog is up.
#include "engine/ui/focus.h"

#include <gtest/gtest.h>

#include "engine/platform/device.h"
#include "engine/ui/scroll_view.h"
#include "ui_fixture.h"

namespace {

using engine::Key;
using engine::Vec2;

// One Focus on the scene's root serves a whole test. key() queues the key and then runs a frame,
// so an expectation placed after it sees the focus already moved.
struct FocusScene : uitest::UiScene {
  engine::Focus* focus;
  FocusScene() { focus = root->addComponent<engine::Focus>(); }
  void key(Key k, bool shift = false) {
    host.key(k, shift);
    host.frame();
  }
  engine::GameObject* focused() const { return focus->focused(); }
};

TEST(Focus, TabGoesInReadingOrderArrowsStraightThatWayReturnAndSpacePress) {
  FocusScene s;
  // Two rows: a, b, c on top (c disabled), d below a; e far right below.
  auto a = s.touchable("a", nullptr, {-200, 300});
  auto b = s.touchable("b", nullptr, {0, 305});
  auto c = s.touchable("c", nullptr, {200, 300});
  auto d = s.touchable("d", nullptr, {-200, 0});
  auto e = s.touchable("e", nullptr, {250, -100});
  // c stands in the top row right after b, so a Tab or Right that still counted disabled colliders
  // would stop on it and break both walks below.
  c->collider->setEnabled(false);
  auto hidden = s.touchable("hidden", nullptr, {0, -300});
  hidden->obj->setActive(false);
  s.host.frame();
  EXPECT_EQ(s.focused(), nullptr);
  EXPECT_FALSE(s.focus->ringShown());

  // b is 5 units higher than a but still comes second: inside a row x decides. The fifth Tab wraps
  // from e back to a.
  const char* order[] = {"a", "b", "d", "e", "a"};  // rows within a few pixels read as one
  for (const char* want : order) {
    s.key(Key::Tab);
    ASSERT_NE(s.focused(), nullptr);
    EXPECT_EQ(s.focused()->name, want);
  }
  s.key(Key::Tab, true);
  EXPECT_EQ(s.focused()->name, "e") << "Shift+Tab goes back, wrapping";
  EXPECT_TRUE(s.focus->ringShown());
  // The ring frames the control on the screen.
  const engine::FocusRing* ring = s.focus->ring();
  ASSERT_NE(ring, nullptr);
  // The ring is measured in screen units, where the UI origin is at (360, 640). For e at (250,
  // -100) with half a side of 50 that gives x from 560 to 660 and a lower edge at 490.
  EXPECT_FLOAT_EQ(ring->shownMin().x, 250 + 360 - 50);
  EXPECT_FLOAT_EQ(ring->shownMax().x, 250 + 360 + 50);
  EXPECT_FLOAT_EQ(ring->shownMin().y, -100 + 640 - 50);

  struct Step {
    Key key;
    const char* from;
    const char* to;
  };
  // The steps chain, so every start is where the step before it ended. Right from b reaches e, 250
  // across and 405 down, as c is disabled. Down from e finds no active control lower and leaves
  // the focus alone.
  for (const Step& st : {Step{Key::Left, "e", "d"}, Step{Key::Up, "d", "a"}, Step{Key::Right, "a", "b"},
                         Step{Key::Right, "b", "e"}, Step{Key::Down, "e", "e"}}) {
    ASSERT_EQ(s.focused()->name, st.from);
    s.key(st.key);
    EXPECT_EQ(s.focused()->name, st.to) << st.from << " then a key";
  }
  // Focus is set directly here, so the two keys act on b whatever the arrow walk did. Return and
  // Space must each give one press, one release and one click.
  s.focus->focus(b->obj);
  s.key(Key::Return);
  s.key(Key::Space);
  EXPECT_EQ(b->clicks, 2);
  EXPECT_EQ(b->presses, 2);
  EXPECT_EQ(b->releases, 2);
  EXPECT_EQ(a->clicks + d->clicks + e->clicks, 0);
  // A pointer press hides the ring; the focus stays.
  s.host.click(uitest::screenOf({0, -500}));
  s.host.frame();
  EXPECT_FALSE(s.focus->ringShown());
  EXPECT_EQ(s.focused(), b->obj);
}

TEST(Focus, ADialogKeepsTheFocusAndGivesItBackWhenItCloses) {
  FocusScene s;
  auto under = s.touchable("under", nullptr, {0, 300});
  s.key(Key::Tab);
  ASSERT_EQ(s.focused(), under->obj);

  engine::GameObject* dialog = s.engine().createObject("dialog", s.root);
  dialog->addComponent<engine::Panel>()->depth = 5;
  engine::GameObject* dim = s.engine().createObject("dim", dialog);
  // 800 x 1400 is larger than the 720 x 1280 screen, so the dim's collider lies over the control
  // beneath the dialog.
  dim->addComponent<engine::Sprite>()->setSize(800, 1400);
  dim->addComponent<engine::Collider>();
  auto yes = s.touchable("yes", dialog, {-100, 0});
  auto no = s.touchable("no", dialog, {100, 0});
  // Reading order alone would pick yes, which is further left, so landing on no shows that
  // FocusFirst decides.
  no->obj->addComponent<engine::FocusFirst>();
  // No key is sent: the frame after the dialog appears is enough to move the focus into it.
  s.host.frame();
  EXPECT_EQ(s.focused(), no->obj) << "the dialog's FocusFirst control";
  // Four Tabs over two controls pass the wrap twice, the place where the focus could slip out of
  // the dialog.
  for (int i = 0; i < 4; ++i) {
    s.key(Key::Tab);
    EXPECT_NE(s.focused(), under->obj) << "nothing under the dialog";
  }
  // under lies above the dialog's buttons, so Up would find it if the arrows were not held inside
  // as well.
  s.key(Key::Up);
  EXPECT_NE(s.focused(), under->obj);
  dialog->setActive(false);
  s.host.frame();
  EXPECT_EQ(s.focused(), under->obj) << "back where it was";
  EXPECT_EQ(yes->clicks + no->clicks + under->clicks, 0);
}

TEST(Focus, AScrollViewBringsItsFocusedItemIntoView) {
  FocusScene s;
  engine::GameObject* view = s.engine().createObject("view", s.root);
  auto* clip = view->addComponent<engine::Panel>();
  clip->clipping = true;
  clip->clipMin = Vec2{-300, -200};
  clip->clipMax = Vec2{300, 200};
  engine::GameObject* content = s.engine().createObject("content", view);
  auto* sv = view->addComponent<engine::ScrollView>();
  sv->content = content;
  sv->minY = 0;
  sv->maxY = 2000;
  std::vector<std::unique_ptr<uitest::UiScene::Touchable>> rows;
  // Rows are 250 apart in a viewport 400 high. row0 spans 50 to 150 and shows at once; row7 has
  // its lower edge at -1700 and needs the content at 1500 or more, still within maxY.
  for (int i = 0; i < 8; ++i) rows.push_back(s.touchable(("row" + std::to_string(i)).c_str(), content, {0, 100 - 250.f * i}));
  // The content scrolls in y alone, so nothing can bring this one into view and it must not be
  // offered as reachable.
  auto beside = s.touchable("beside", content, {1500, 100});  // outside the viewport's columns
  s.key(Key::Tab);
  ASSERT_EQ(s.focused(), rows[0]->obj);
  for (int i = 1; i < 8; ++i) {
    s.key(Key::Down);
    ASSERT_EQ(s.focused(), rows[static_cast<std::size_t>(i)]->obj);
    // The focused row lies inside the viewport now.
    Vec2 lo, hi;
    ASSERT_TRUE(engine::Focus::screenRect(*s.focused(), lo, hi));
    // The viewport's lower and upper edges on the screen are 440 and 840, with one unit allowed
    // for rounding.
    EXPECT_GE(lo.y, 640 - 200 - 1) << i;
    EXPECT_LE(hi.y, 640 + 200 + 1) << i;
  }
  for (auto* o : s.focus->reachable()) EXPECT_NE(o, beside->obj);
}

// Answering true from takesKeys() claims the keys for the field; the click count shows whether
// Return or Space still pressed it.
struct TextField : engine::Pressable {
  bool takesKeys() const override { return true; }
  int clicks = 0;
  void onClick() override { ++clicks; }
};

TEST(Focus, ATextFieldKeepsItsKeysButTab) {
  FocusScene s;
  engine::GameObject* field = s.engine().createObject("field", s.root);
  field->addComponent<engine::Sprite>()->setSize(300, 60);
  field->addComponent<engine::Collider>();
  auto* text = field->addComponent<TextField>();
  // next lies straight below the field, so Down would move the focus there if the field did not
  // keep that key.
  auto next = s.touchable("next", nullptr, {0, -300});
  s.focus->focus(field);
  s.key(Key::Down);
  s.key(Key::Space);
  s.key(Key::Return);
  EXPECT_EQ(s.focused(), field);
  EXPECT_EQ(text->clicks, 0);
  s.key(Key::Tab);
  EXPECT_EQ(s.focused(), next->obj);
}

TEST(Focus, ABoardScreenLeavesTheKeysToTheBoardWhileNoDialogIsUp) {
  FocusScene s;
  s.focus->modalOnly = true;
  auto zoom = s.touchable("zoom", nullptr, {300, 300});
  // With modalOnly set and no dialog open, Tab must not pick up zoom, or the Return after it would
  // click.
  s.key(Key::Tab);
  s.key(Key::Return);
  EXPECT_EQ(zoom->clicks, 0);
  EXPECT_FALSE(s.focus->takesKeys());
  EXPECT_FALSE(s.focus->ringShown());

  engine::GameObject* dialog = s.engine().createObject("pause", s.root);
  dialog->addComponent<engine::Panel>()->depth = 5;
  engine::GameObject* dim = s.engine().createObject("dim", dialog);
  dim->addComponent<engine::Sprite>()->setSize(800, 1400);
  dim->addComponent<engine::Collider>();
  auto resume = s.touchable("resume", dialog, {0, 0});
  // The dialog has no FocusFirst, and its single control gets the focus in this frame without a
  // Tab.
  s.host.frame();
  EXPECT_TRUE(s.focus->takesKeys());
  EXPECT_EQ(s.focused(), resume->obj);
  s.key(Key::Return);
  EXPECT_EQ(resume->clicks, 1);
}

// A touch device shows no ring for a focus the screen sets itself (the title's first picture, a
// dialog's safe answer) until a key is used, and drops it again at the next touch; a desktop shows
// the same focus at once. The ring keeps to its control when the layout moves it (a rotation).
TEST(Focus, ATouchDeviceShowsNoRingUntilAKeyIsUsed) {
  struct Case { bool touch; bool ringAtOnce; };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.touch ? "touch" : "desktop");
    engine::Device::setTouchPrimary(c.touch);
    FocusScene s;
    auto a = s.touchable("a", nullptr, {-200, 300});
    auto b = s.touchable("b", nullptr, {200, 300});
    s.host.frame();
    s.focus->focus(b->obj, false);
    s.host.frame();
    EXPECT_EQ(s.focus->ringShown(), c.ringAtOnce);
    engine::GameObject* dialog = s.engine().createObject("pause", s.root);
    dialog->addComponent<engine::Panel>()->depth = 5;
    engine::GameObject* dim = s.engine().createObject("dim", dialog);
    dim->addComponent<engine::Sprite>()->setSize(800, 1400);
    dim->addComponent<engine::Collider>();
    auto resume = s.touchable("resume", dialog, {0, -200});
    s.host.frame();
    s.host.frame();
    EXPECT_EQ(s.focused(), resume->obj);
    EXPECT_EQ(s.focus->ringShown(), c.ringAtOnce) << "a dialog opened by a tap";
    s.key(Key::Tab);
    EXPECT_TRUE(s.focus->ringShown()) << "a key shows where the focus is";
    // The layout moves the focused control: the ring goes with it, never left where it was.
    resume->obj->transform.localPosition = {100, -100, 0};
    s.host.frame();
    ASSERT_TRUE(s.focus->ringShown());
    EXPECT_FLOAT_EQ((s.focus->ring()->shownMin().x + s.focus->ring()->shownMax().x) / 2, 100 + 360);
    s.tap({-300, 500});
    s.host.frame();
    EXPECT_FALSE(s.focus->ringShown()) << "a touch hides the ring";
    (void)a;
  }
  engine::Device::forgetTouchPrimary();
}

}  // namespace
