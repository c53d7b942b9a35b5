/*
 * Checks how a screen point finds the collider that takes it, and how a press and release there
 * become a click, a scale change or a call on a target. Each test builds its own headless scene,
 * runs frames around its changes and pointer events, then compares UiInput's answer or the click
 * counters with the expected winner. Points are mostly written in UI units from the middle of the
 * screen and pass through screenOf; the two-camera and wide-screen tests also give raw pixels.
 * Since UiInput is queried through static calls, the list tests also check that its answers follow
 * objects and engines as they come and go.
 */
#include "engine/ui/interaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

using engine::Vec2;
using engine::Vec3;
using uitest::screenOf;
using uitest::UiScene;

namespace {

// ---------------------------------------------------------------- which collider wins

struct Side {
  // The defaults make both sides equal, so a case names just the fields that set them apart.
  // Designated initializers must follow the declaration order, so moving a field here can stop the
  // case table from compiling.
  int cameraDepth = 10;
  int panelDepth = 0;
  int widgetDepth = 0;
  bool colliderOn = true;
  bool active = true;
  bool clippedAway = false;  // its panel clips the point out
};

struct HitCase {
  const char* name;
  Side a, b;  // a is created first; both cover the tapped point
  const char* winner;  // "a", "b" or "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HitCase. A failing case then prints its name instead of its raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTest : public ::testing::TestWithParam<HitCase> {};

// Asks hitTest first and then sends a real tap, so the query and the delivery of events must agree
// on the winner. The loser's counters are checked too, which catches a press that reaches both
// objects.
TEST_P(HitTest, TopmostEnabledColliderGetsPressAndClick) {
  const HitCase& c = GetParam();
  UiScene s;
  // Each side gets its own camera, panel and widget, so the three depths can be varied
  // independently while both controls still cover the same screen point.
  auto make = [&](const Side& side, const char* name) {
    auto* camObj = s.engine().createObject(std::string(name) + " camera");
    auto* cam = camObj->addComponent<engine::Camera>();
    cam->depth = side.cameraDepth;
    auto* panelObj = s.engine().createObject(std::string(name) + " panel", camObj);
    auto* panel = panelObj->addComponent<engine::Panel>();
    panel->depth = side.panelDepth;
    if (side.clippedAway) {
      panel->clipping = true;
      // The clip rectangle runs from 100 to 300 on both axes, so the tapped point (0, 0) lies
      // outside it although the control itself covers that point.
      panel->clipMin = {100, 100};
      panel->clipMax = {300, 300};
    }
    auto t = s.touchable(name, panelObj, {10, 0});
    t->obj->getComponent<engine::Widget>()->setDepth(side.widgetDepth);
    t->collider->setEnabled(side.colliderOn);
    t->obj->setActive(side.active);
    return t;
  };
  auto a = make(c.a, "a");
  auto b = make(c.b, "b");
  // Lets the new objects and their enabled and active states settle before the first query.
  s.host.frame();

  engine::GameObject* hit = engine::UiInput::hitTest(screenOf({0, 0}));
  // A null hit becomes an empty string, which matches a winner of "" in the case where nothing may
  // be hit.
  EXPECT_EQ(hit ? hit->name : std::string(), c.winner);
  s.tap({0, 0});
  const std::string w = c.winner;
  EXPECT_EQ(a->presses, w == "a" ? 1 : 0);
  EXPECT_EQ(a->clicks, w == "a" ? 1 : 0);
  EXPECT_EQ(b->presses, w == "b" ? 1 : 0);
  EXPECT_EQ(b->clicks, w == "b" ? 1 : 0);
}

// Each case gives the expected loser a higher value at a weaker level, or turns it off. In
// CameraDepthBeatsPanelDepth, a has camera depth 11 and panel depth 0, b has 10 and 50, and a wins
// because the camera is compared first. The names become test names, so they must be unique and
// use just letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Ui, HitTest,
    ::testing::Values(
        HitCase{"EqualLaterObjectWins", {}, {}, "b"},
        HitCase{"CameraDepthBeatsPanelDepth", {.cameraDepth = 11}, {.panelDepth = 50}, "a"},
        HitCase{"PanelDepthBeatsWidgetDepth", {.panelDepth = 2}, {.panelDepth = 1, .widgetDepth = 50}, "a"},
        HitCase{"WidgetDepthBeatsCreationOrder", {.widgetDepth = 3}, {.widgetDepth = 2}, "a"},
        HitCase{"LowerCameraLoses", {}, {.cameraDepth = 0, .widgetDepth = 99}, "a"},
        HitCase{"DisabledColliderIsSkipped", {}, {.panelDepth = 5, .colliderOn = false}, "a"},
        HitCase{"InactiveObjectIsSkipped", {}, {.panelDepth = 5, .active = false}, "a"},
        HitCase{"ClippedOutIsSkipped", {}, {.panelDepth = 5, .clippedAway = true}, "a"},
        HitCase{"BothDisabledHitsNothing", {.colliderOn = false}, {.colliderOn = false}, ""}),
    [](const auto& c) { return std::string(c.param.name); });

// The collider's rectangle is tested in its object's local space, through scale and rotation.
struct ShapeCase {
  const char* name;
  Vec3 position;
  Vec3 scale;
  float rotation;
  Vec2 size;  // explicit collider size, centred
  Vec2 point;
  bool hit;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ColliderShape : public ::testing::TestWithParam<ShapeCase> {};

// The parent carries the position and the child the scale and rotation, so a right answer needs
// the combined world matrix and not the object's own transform alone.
TEST_P(ColliderShape, LocalRectThroughInverseWorldMatrix) {
  const ShapeCase& c = GetParam();
  UiScene s;
  auto* parent = s.engine().createObject("holder", s.root);
  parent->transform.localPosition = c.position;
  auto* obj = s.engine().createObject("shape", parent);
  obj->transform.localScale = c.scale;
  obj->transform.localRotation = c.rotation;
  auto* col = obj->addComponent<engine::Collider>();  // no widget: explicit size
  col->size = c.size;
  s.host.frame();
  EXPECT_EQ(engine::UiInput::hitTest(screenOf(c.point)) == obj, c.hit);
}

// A size of 50 at scale 2 around x 100 covers 50 to 150, so 140 hits and 160 misses. Turned by 90
// degrees, a 100 x 20 rectangle becomes 20 wide and 100 tall, so (0, 40) hits and (40, 0) misses.
// A scale of zero has no inverse matrix, and even the point at the centre must miss.
INSTANTIATE_TEST_SUITE_P(
    Ui, ColliderShape,
    ::testing::Values(ShapeCase{"ScaledInside", {100, 0}, {2, 2, 1}, 0, {50, 50}, {140, 0}, true},
                      ShapeCase{"ScaledOutside", {100, 0}, {2, 2, 1}, 0, {50, 50}, {160, 0}, false},
                      ShapeCase{"RotatedInside", {0, 0}, {1, 1, 1}, 90, {100, 20}, {0, 40}, true},
                      ShapeCase{"RotatedOutside", {0, 0}, {1, 1, 1}, 90, {100, 20}, {40, 0}, false},
                      ShapeCase{"ScaledToZero", {0, 0}, {0, 0, 1}, 0, {100, 100}, {0, 0}, false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Collider, DefaultRectIsTheWidgetRectWithItsPivot) {
  UiScene s;
  auto t = s.touchable("w", nullptr, {0, 0}, {80, 40});
  // With the pivot at the bottom left, the 80 x 40 rectangle starts at the origin instead of
  // spreading around it.
  t->obj->getComponent<engine::Widget>()->setPivot(engine::pivot::BottomLeft);
  Vec2 min, max;
  t->collider->localRect(min, max);
  EXPECT_EQ(min, Vec2(0, 0));
  EXPECT_EQ(max, Vec2(80, 40));
  // From here the collider's own size and centre count: 10 x 20 around (5, 5) gives x 0 to 10 and
  // y -5 to 15.
  t->collider->useWidgetRect = false;
  t->collider->size = {10, 20};
  t->collider->center = {5, 5};
  t->collider->localRect(min, max);
  EXPECT_EQ(min, Vec2(0, -5));
  EXPECT_EQ(max, Vec2(10, 15));
}

// ---------------------------------------------------------------- buttons

class Target : public engine::Behaviour {
 public:
  // Registers the method under the text that Button::method holds; a button finds it by this
  // string, so the two must match exactly.
  Target() { handles("openShop", &Target::openShop); }
  void openShop() { ++opened; }
  int opened = 0;
};

struct ButtonScene : UiScene {
  Target* target;
  engine::GameObject* button;
  engine::Button* b;
  // The button covers x -100 to 100 and y -540 to -460, which the tap points of the tests below
  // rely on. Its target is a separate object, so a test can disable or destroy the target and
  // leave the button in place.
  ButtonScene() {
    auto* t = engine().createObject("Shop", root);
    target = t->addComponent<Target>();
    button = engine().createObject("ShopButton", root);
    button->transform.localPosition = {0, -500, 0};
    button->addComponent<engine::Sprite>()->setSize(200, 80);
    button->addComponent<engine::Collider>();
    b = button->addComponent<engine::Button>();
    b->target = t;
    b->method = "openShop";
    host.frame();
  }
};

TEST(Button, ClickRunsTheTargetMethodByName) {
  ButtonScene s;
  s.tap({50, -490});
  EXPECT_EQ(s.target->opened, 1);
  s.tap({300, 300});  // on nothing
  EXPECT_EQ(s.target->opened, 1);
}

TEST(Button, WithoutTargetRunsOnItsOwnObject) {
  ButtonScene s;
  // Both objects now handle the same method name, so the two counters show which of them the
  // button called once its target is cleared.
  auto* own = s.button->addComponent<Target>();
  s.b->target = {};
  s.tap({0, -500});
  EXPECT_EQ(own->opened, 1);
  EXPECT_EQ(s.target->opened, 0);
}

TEST(Button, NoClickCases) {
  struct Case {
    const char* name;
    std::function<void(ButtonScene&)> setup;
    Vec2 press, release;
  };
  // The first two cases split press and release between the button and the empty point (0, 0); a
  // click needs both on the button. The others press and release on it, with one link of the chain
  // from collider to target switched off.
  const std::vector<Case> cases = {
      {"ReleasedElsewhere", [](ButtonScene&) {}, {0, -500}, {0, 0}},
      {"PressedElsewhereReleasedOnIt", [](ButtonScene&) {}, {0, 0}, {0, -500}},
      {"ColliderDisabled", [](ButtonScene& s) { s.button->getComponent<engine::Collider>()->setEnabled(false); },
       {0, -500}, {0, -500}},
      {"ButtonNotEnabled", [](ButtonScene& s) { s.b->isEnabled = false; }, {0, -500}, {0, -500}},
      {"TargetInactive", [](ButtonScene& s) { s.target->gameObject().setActive(false); }, {0, -500}, {0, -500}},
      {"TargetDestroyed", [](ButtonScene& s) { s.engine().destroy(&s.target->gameObject()); }, {0, -500}, {0, -500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonScene s;
    // Taken before setup runs, because setup may destroy the target.
    Target* t = s.target;
    c.setup(s);
    s.host.frame();
    s.host.pointerDown(screenOf(c.press));
    s.host.frame();
    // Press, move and release each get a frame of their own, so the input code sees them as
    // separate steps.
    s.host.pointerMove(screenOf(c.release));
    s.host.frame();
    s.host.pointerUp(screenOf(c.release));
    s.host.frame();
    // After the destroy case the pointer may dangle, so the counter is not read; that case just
    // checks that the click runs through without a target.
    if (std::string(c.name) != "TargetDestroyed") { EXPECT_EQ(t->opened, 0); }
  }
}

TEST(ButtonScale, ScalesWhilePressedAndRestoresOnReleaseAnywhere) {
  ButtonScene s;
  s.button->transform.localScale = {2, 2, 1};
  auto* bs = s.button->addComponent<engine::ButtonScale>();
  bs->pressedScale = {1.5f, 1.5f, 1};
  s.host.frame();
  s.host.pointerDown(screenOf({0, -500}));
  s.host.frame();
  // The pressed scale multiplies the button's own: 2 x 1.5 = 3. Starting from a scale other than 1
  // tells this apart from a plain replacement, and shows below that the release restores 2 and not
  // 1.
  EXPECT_EQ(s.button->transform.localScale, Vec3(3, 3, 1));
  s.host.pointerMove(screenOf({0, 300}));
  s.host.frame();
  s.host.pointerUp(screenOf({0, 300}));
  s.host.frame();
  EXPECT_EQ(s.button->transform.localScale, Vec3(2, 2, 1));
  EXPECT_EQ(s.target->opened, 0);
}

// Records pointerOverUi() every frame; created before the UiInput's object so it updates first.
class OverUiProbe : public engine::Behaviour {
 public:
  std::vector<bool> seen;
  void update() override { seen.push_back(engine::UiInput::pointerOverUi()); }
};

TEST(UiInput, PointerOverUiWhileAPressOnAColliderIsHeldAndInItsReleaseFrame) {
  engine::HeadlessHost host;
  auto* probe = host.engine().createObject("probe")->addComponent<OverUiProbe>();
  auto* root = host.engine().createObject("UI Root");
  root->addComponent<engine::Camera>()->depth = 10;
  root->addComponent<engine::UiInput>();
  auto* btn = host.engine().createObject("btn", root);
  btn->addComponent<engine::Sprite>();
  btn->addComponent<engine::Collider>();
  host.frame();
  // Drops what the setup frame recorded, so the entries match the six frames that follow one to
  // one.
  probe->seen.clear();
  host.pointerDown(screenOf({0, 0}));
  host.frames(2);
  host.pointerUp(screenOf({0, 0}));
  host.frames(2);
  host.pointerDown(screenOf({300, 300}));  // nothing there
  host.frame();
  host.pointerUp(screenOf({300, 300}));
  host.frame();
  // Two held frames and the release frame give true, and the frame after it false; the press on
  // empty space gives false both while held and when released. The first true must be there before
  // UiInput's own update, since the probe updates earlier.
  EXPECT_EQ(probe->seen, (std::vector<bool>{true, true, true, false, false, false}));
}

// ---------------------------------------------------------------- two cameras

TEST(UiInput, BoardCameraZoomedInUnderTheUiCamera) {
  UiScene s;
  // Board camera: depth 0, centred on (1000, 0), four screen pixels per board unit.
  auto* boardCam = s.engine().createObject("Board Camera");
  boardCam->transform.localPosition = {1000, 0, 0};
  auto* cam = boardCam->addComponent<engine::Camera>();
  cam->orthographicSize = 0.25f;
  auto* board = s.engine().createObject("Board", boardCam);
  auto cell = s.touchable("cell", board, {10, 0}, {8, 8});  // world x 1006..1014 -> screen 384..416
  auto top = s.touchable("topBar", nullptr, {0, 600}, {720, 80});
  // Covers screen x 10 to 110 and so hides the board cell at 60, which spans 44 to 76; the UI
  // camera's greater depth must give it the tap.
  auto cover = s.touchable("cover", nullptr, {-300, 0}, {100, 100});
  auto offscreen = s.touchable("offscreen", board, {-1200, 0}, {8, 8});  // screen x -4440
  auto underCover = s.touchable("cell under cover", board, {-75, 0}, {8, 8});  // screen x 60 = UI x -300
  s.host.frame();

  struct Case {
    Vec2 screen;
    const char* winner;
  };
  // Pixels map back to board units by (x - 360) / 4: 414 is 13.5, inside the cell's 6 to 14, while
  // 420 is 15 and misses. At y 700 the point is 15 units off the centre line, past the cell's half
  // height of 4.
  const Case cases[] = {{{400, 640}, "cell"},  {{414, 640}, "cell"},   {{420, 640}, ""},
                        {{400, 1240}, "topBar"}, {{60, 640}, "cover"}, {{400, 700}, ""}};
  for (const auto& c : cases) {
    engine::GameObject* hit = engine::UiInput::hitTest(c.screen);
    EXPECT_EQ(hit ? hit->name : std::string(), c.winner) << c.screen.x << "," << c.screen.y;
  }
  s.host.click({400, 640});
  s.host.click({60, 640});
  EXPECT_EQ(cell->clicks, 1);
  EXPECT_EQ(cover->clicks, 1);
  EXPECT_EQ(underCover->clicks, 0);
  EXPECT_EQ(top->clicks + offscreen->clicks, 0);
  // Zooming the board moves its cells on screen; the hit test follows.
  cam->orthographicSize = 0.5f;  // cell now at screen 380 +/- 8
  // No frame runs after the zoom, so the hit test has to read the camera's size at the time of the
  // call. The cell now spans 372 to 388, which takes in 386 but no longer 400.
  EXPECT_EQ(engine::UiInput::hitTest({386, 640}), cell->obj);
  EXPECT_EQ(engine::UiInput::hitTest({400, 640}), nullptr);
}

}  // namespace

namespace {

// The hit test keeps its own list of colliders: one that wakes late, one that dies and one whose
// engine is gone must each be found or forgotten as the scene says.
TEST(HitTestList, CollidersJoinWhenTheyWakeAndLeaveWhenTheyDie) {
  UiScene s;
  // Made under a hidden parent: it wakes only when shown.
  engine::GameObject* hidden = s.engine().createObject("hidden", s.root);
  hidden->setActive(false);
  auto late = s.touchable("late", hidden, {0, 0});
  auto doomed = s.touchable("doomed", s.root, {200, 0});
  // Many objects without colliders beside them, as a board's cells are.
  for (int i = 0; i < 500; ++i) s.engine().createObject("cell", s.root)->addComponent<engine::Sprite>();
  s.host.frame();
  EXPECT_EQ(engine::UiInput::hitTest(screenOf({0, 0})), nullptr) << "hidden";
  hidden->setActive(true);
  s.host.frame();
  EXPECT_EQ(engine::UiInput::hitTest(screenOf({0, 0})), late->obj) << "woken when shown";
  // The 500 plain sprites share the root and do not affect the result, as they have no collider.
  EXPECT_EQ(engine::UiInput::hitTest(screenOf({200, 0})), doomed->obj);
  s.engine().destroy(doomed->obj);
  s.host.frame();
  EXPECT_EQ(engine::UiInput::hitTest(screenOf({200, 0})), nullptr) << "destroyed";
  s.tap({0, 0});
  EXPECT_EQ(late->clicks, 1);
}

// The first scene ends with its block, engine included. An entry left in the list would point to a
// destroyed object at the very spot the second scene asks about.
TEST(HitTestList, ANewEngineStartsWithNoColliders) {
  {
    UiScene first;
    auto t = first.touchable("old", first.root, {0, 0});
    first.host.frame();
    ASSERT_EQ(engine::UiInput::hitTest(screenOf({0, 0})), t->obj);
  }
  UiScene second;
  second.host.frame();
  EXPECT_EQ(engine::UiInput::hitTest(screenOf({0, 0})), nullptr);
}

// On a screen wider than 9:16 a camera's position is at the screen's centre, where the renderer
// draws it: a tap where a control is drawn reaches it.
TEST(Camera, ItsPositionIsTheCentreOfAWideScreenForTouchAsForDrawing) {
  UiScene s;
  s.engine().setScreenWidth(2276);
  auto centre = s.touchable("centre", nullptr, {0, 0});
  auto right = s.touchable("right", nullptr, {900, 0});
  // Half of 2276 is 1138, so world x 0 lands there and not at 360, the middle of a 720 wide
  // screen. The control at 900 is then reached at pixel 2038.
  EXPECT_EQ(s.camera->worldToScreen({0, 0}), (Vec2{1138, 640}));
  EXPECT_EQ(s.camera->screenToWorld({1138 + 900, 640}), (Vec2{900, 0}));
  s.host.click({1138, 640});
  s.host.click({1138 + 900, 640});
  s.host.frame();
  EXPECT_EQ(centre->clicks, 1);
  EXPECT_EQ(right->clicks, 1);
}

}  // namespace
