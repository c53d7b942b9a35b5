// A player without a mouse: from the title's first focused picture to a finished picture on the
// real screens, with the keyboard alone through the input queue, and with a controller alone
// through SDL's virtual joystick and the window host's event mapper; the board's cell cursor and
// the keys that step the palette and paint strokes.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/sdl_host.h"

#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/board/cell_cursor.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "title/title_fixture.h"

using engine::Key;
using game::LevelManager;
using game::StageManager;
using game::Vars;

namespace title_test {
namespace {

// Two colours in a 12 x 3 picture (wide enough to zoom): red in the two left columns, blue in the
// rest, a hole top right.
engine::Texture twoColours() {
  engine::Texture t(12, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) t.setPixel(x, y, x < 2 ? engine::Color{1, 0, 0, 1} : engine::Color{0, 0, 1, 1});
  t.setPixel(11, 2, engine::Color::clear());
  return t;
}

bool within(const engine::GameObject* o, const engine::GameObject* ancestor) {
  for (; o; o = o->transform.parent())
    if (o == ancestor) return true;
  return false;
}

class WithoutMouseTest : public TitleTest {
 protected:
  bool realGameScreen() const override { return true; }
  void SetUp() override {
    TitleTest::SetUp();
    writePng(assets_ / "LEVEL" / "1.png", twoColours());  // the first picture of the small group
  }
  void press(Key k, bool shift = false) {
    host.key(k, shift);
    host.frames(2);
  }
  engine::Focus& focus() {
    engine::Focus* f = engine::Focus::current();
    EXPECT_NE(f, nullptr);
    return *f;
  }
  std::string focusedName() {
    engine::GameObject* f = focus().focused();
    return f ? f->name : "(none)";
  }
  // Moves the focus with `key` until the control named `name` has it.
  void focusOn(const std::string& name, Key key = Key::Tab) {
    for (int i = 0; i < 40 && focusedName() != name; ++i) press(key);
    ASSERT_EQ(focusedName(), name);
  }
  LevelManager& level() {
    LevelManager* m = Vars::manager.get();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  // A returning player (the how-to seen) on the small group: Return on the title's focused first
  // picture opens it.
  void returnOnTheFirstSmallPicture() {
    prefs().setInt("firstPlayCheck", 2);
    prefs().setInt("tapNum", 1);
    openTitle(12);
    press(Key::Return);
    host.frames(3);
  }
};

// A controller as SDL sees one: a virtual joystick of the game-controller kind, its events read
// by the window host's mapper into the engine's input queue.
class VirtualPad {
 public:
  explicit VirtualPad(engine::Engine& e) : mapper_(e) {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // this machine's own devices stay out of it
    ok_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  ~VirtualPad() {
    unplug();
    pump();
    if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  bool plug() {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Virtual pad";
    index_ = SDL_JoystickAttachVirtualEx(&d);
    if (index_ < 0) return false;
    joy_ = SDL_JoystickOpen(index_);
    pump();
    return joy_ != nullptr;
  }
  void unplug() {
    if (!joy_) return;
    SDL_JoystickClose(joy_);
    joy_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0);
    pump();
  }
  // Raw values: the game-controller layer reads a trigger's whole range as 0 (at rest) to full.
  void axis(SDL_GameControllerAxis a, Sint16 v) {
    SDL_JoystickSetVirtualAxis(joy_, a, v);
    pump();
  }
  // Hands SDL's pending events to the mapper, as the window host's loop does each frame.
  void pump() {
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) mapper_.handle(ev);
  }

 private:
  engine::SdlInputMapper mapper_;
  bool ok_ = false;
  int index_ = -1;
  SDL_Joystick* joy_ = nullptr;
};

TEST_F(WithoutMouseTest, LaunchToAFinishedPictureWithTheKeyboardAlone) {
  StageManager& sm = openTitle(12);  // the first visit's build, with its loading bar
  ASSERT_EQ(Vars::tapNum, 2) << "a fresh install shows the middle group";
  // The title opens with its first picture focused and the ring drawn round it.
  ASSERT_FALSE(Vars::middleList.empty());
  EXPECT_EQ(focus().focused(), sm.btnObj[static_cast<std::size_t>(Vars::middleList[0])].get());
  EXPECT_TRUE(focus().ringShown());

  // Up to the tabs, right to left is Small; Return chooses it and focuses its first picture.
  press(Key::Up);
  focusOn(sm.tapBtn1->gameObject().name, Key::Left);
  press(Key::Return);
  ASSERT_EQ(Vars::tapNum, 1);
  ASSERT_EQ(Vars::smallList.front(), 0);
  EXPECT_EQ(focusedName(), "1");

  // Return opens it: on a first play the how-to comes first, with the focus inside it; its close
  // control starts the game.
  press(Key::Return);
  ASSERT_TRUE(sm.isHowTo);
  engine::GameObject* howto = sm.howtoPanel.get();
  ASSERT_NE(focus().focused(), nullptr);
  EXPECT_TRUE(within(focus().focused(), howto)) << focusedName() << " is not in the how-to";
  // Pressing close leaves the title, and `sm` with it: nothing of it is read after that.
  for (int i = 0; i < 10; ++i) {
    press(Key::Tab);
    if (focusedName() == "close") {
      press(Key::Return);
      break;
    }
  }
  host.frames(3);
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  ASSERT_TRUE(m.isStart);
  ASSERT_EQ(m.selectColor, 0);

  // The cursor starts on the first open cell of the chosen colour, top row first.
  game::CellCursor& cursor = game::CellCursor::of(m);
  EXPECT_EQ(cursor.cell(), (game::Index{0, 2}));
  // Space finds an open cell of the colour and takes the cursor there; Return paints it. When a
  // colour is finished, Tab steps to the next one left.
  for (int guard = 0; guard < 60 && !m.flow.isRestart; ++guard) {
    if (m.selectColor < 0) press(Key::Tab);
    press(Key::Space);
    host.advance(0.5);
    const game::Index c = cursor.cell();
    ASSERT_TRUE(c.isCell());
    ASSERT_NE(m.pixels.at(c.x, c.y), nullptr);
    EXPECT_FALSE(m.pixels.at(c.x, c.y)->correct) << "find went to an open cell";
    press(Key::Return);
    EXPECT_TRUE(m.pixels.at(c.x, c.y)->correct || m.flow.isRestart);
  }
  ASSERT_TRUE(m.flow.isRestart) << "the picture is complete";
  host.advance(2.5);
  ASSERT_TRUE(m.clearPanel->activeInHierarchy());
  EXPECT_EQ(Vars::clearLevels[0], 1) << "picture 1 is marked cleared";

  // The clear panel takes the focus; its home control goes back to the title.
  ASSERT_NE(focus().focused(), nullptr);
  EXPECT_TRUE(within(focus().focused(), m.clearPanel.get()));
  focusOn("homeBtn");
  press(Key::Return);
  host.advance(3);
  for (int i = 0; i < 400 && host.engine().activeScene() != "MAIN"; ++i) {
    // An interstitial house advert may come first: its close control, once it shows, is focused.
    if (engine::GameObject* f = focus().focused(); f && f->name == "Close") press(Key::Return);
    host.advance(0.1);
  }
  EXPECT_EQ(host.engine().activeScene(), "MAIN");
}

// On a wide screen a dialog's backdrop covers the middle of the width only: it still holds the keys.
TEST_F(WithoutMouseTest, OnAWideScreenTheDialogsHoldTheKeys) {
  host.engine().setScreenShape(1920, 1080);
  ASSERT_GT(engine::Screen::width(), 2000);
  returnOnTheFirstSmallPicture();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  press(Key::P);
  ASSERT_TRUE(m.flow.isPause);
  EXPECT_TRUE(focus().takesKeys());
  EXPECT_EQ(focusedName(), "continueBtn");
  press(Key::Return);
  host.advance(0.5);
  EXPECT_FALSE(m.flow.isPause);
}

// Escape asks whether to leave; the focus starts on staying, so Return right after keeps the game.
TEST_F(WithoutMouseTest, EscapeThenReturnOnTheTitleStays) {
  StageManager& sm = openTitle(12);
  press(Key::Back);
  ASSERT_TRUE(sm.isExit);
  EXPECT_EQ(focusedName(), "exitNoImg");
  press(Key::Return);
  EXPECT_FALSE(sm.isExit);
  EXPECT_FALSE(host.engine().quitRequested());
  EXPECT_EQ(focus().focused(), sm.btnObj[static_cast<std::size_t>(Vars::middleList[0])].get()) << "back on the picture";
}

TEST_F(WithoutMouseTest, ArrowsMoveTheCursorAndReturnHeldWhileMovingPaintsAStroke) {
  returnOnTheFirstSmallPicture();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  game::CellCursor& cursor = game::CellCursor::of(m);
  ASSERT_EQ(cursor.cell(), (game::Index{0, 2}));
  EXPECT_FALSE(cursor.shown()) << "nothing drawn before a key is used";

  // One cell a press, inside the picture.
  press(Key::Down);
  EXPECT_EQ(cursor.cell(), (game::Index{0, 1}));
  EXPECT_TRUE(cursor.shown());
  press(Key::Left);
  EXPECT_EQ(cursor.cell(), (game::Index{0, 1})) << "stays inside the picture";
  // The frame is drawn round the cell where the board shows it.
  ASSERT_NE(cursor.ring(), nullptr);
  EXPECT_TRUE(cursor.ring()->shown());
  const engine::Vec2 mid = (cursor.ring()->shownMin() + cursor.ring()->shownMax()) * 0.5f;
  EXPECT_EQ(m.getPixel(LevelManager::screenToUi(mid)), (game::Index{0, 1}));

  // Return held, then right twice: a stroke of red over (0,1), (1,1) and (2,1); (2,1) wants blue.
  host.keyPress(Key::Return);
  host.frames(2);
  press(Key::Right);
  press(Key::Right);
  host.keyUp(Key::Return);
  host.frames(2);
  EXPECT_TRUE(m.pixels.at(0, 1)->correct);
  EXPECT_TRUE(m.pixels.at(1, 1)->correct);
  EXPECT_FALSE(m.pixels.at(2, 1)->correct) << "painted red: wrong, not correct";
  EXPECT_EQ(m.pixels.at(2, 1)->chechColor, Vars::pickColor[0]);
  // Without Return held, moving paints nothing.
  press(Key::Up);
  EXPECT_FALSE(m.pixels.at(2, 2)->correct);
  EXPECT_NE(m.pixels.at(2, 2)->chechColor, Vars::pickColor[0]);

  // A held arrow repeats: from (2, 2) down to the bottom row and no further.
  host.keyPress(Key::Down);
  host.advance(1.0);
  host.keyUp(Key::Down);
  host.frames(2);
  EXPECT_EQ(cursor.cell(), (game::Index{2, 0}));

  // Tab and Page Down step the palette forwards, Shift+Tab and Page Up back.
  press(Key::Tab);
  EXPECT_EQ(m.selectColor, 1);
  press(Key::Tab, true);
  EXPECT_EQ(m.selectColor, 0);
  press(Key::PageDown);
  EXPECT_EQ(m.selectColor, 1);
  press(Key::PageUp);
  EXPECT_EQ(m.selectColor, 0);

  // P pauses; the pause panel has the keys then, and Return on its first control resumes.
  press(Key::P);
  ASSERT_TRUE(m.flow.isPause);
  EXPECT_TRUE(m.pausePanel->activeInHierarchy());
  EXPECT_EQ(focusedName(), "continueBtn");
  EXPECT_TRUE(focus().ringShown()) << "opened by a key: the ring shows where the focus is";
  const game::Index before = cursor.cell();
  press(Key::Up);
  EXPECT_EQ(cursor.cell(), before) << "the arrows move the dialog's focus, not the cursor";
  focusOn("continueBtn", Key::Up);
  press(Key::Return);
  host.advance(0.5);
  EXPECT_FALSE(m.flow.isPause);
  EXPECT_FALSE(m.pixels.at(before.x, before.y)->correct) << "the Return that resumed painted nothing";
}

// A picture opened again with cells painted: the cursor starts on the first cell still to paint
// in the chosen colour (red here), not on a painted one.
TEST_F(WithoutMouseTest, TheCursorStartsOnACellStillToPaint) {
  returnOnTheFirstSmallPicture();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  {
    LevelManager& m = level();
    ASSERT_EQ(m.selectColor, 0);
    ASSERT_EQ(game::CellCursor::of(m).cell(), (game::Index{0, 2}));
    press(Key::Return);  // paints (0, 2)
    press(Key::Right);
    press(Key::Return);  // and (1, 2): the top row's red is done
    ASSERT_TRUE(m.pixels.at(0, 2)->correct);
    ASSERT_TRUE(m.pixels.at(1, 2)->correct);
    host.advance(5);  // the autosave
  }
  ASSERT_TRUE(host.engine().loadSceneNow("LEVEL"));
  host.advance(0.5);
  LevelManager& m = level();
  ASSERT_TRUE(m.pixels.at(0, 2)->correct) << "the painting came back";
  ASSERT_EQ(m.selectColor, 0);
  EXPECT_EQ(game::CellCursor::of(m).cell(), (game::Index{0, 1}));
}

// M, B and S open the item panel of the magic pen, the bomb and the spray, as their buttons do;
// E takes the eraser.
TEST_F(WithoutMouseTest, TheItemKeysOpenTheirOwnItems) {
  returnOnTheFirstSmallPicture();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  for (const auto& [key, item] : {std::pair{Key::M, 1}, std::pair{Key::B, 2}, std::pair{Key::S, 3}}) {
    SCOPED_TRACE(item);
    ASSERT_FALSE(m.items.isUnpick);
    press(key);
    EXPECT_TRUE(m.items.isUnpick);
    EXPECT_EQ(m.items.itemUseIdx, item);
    m.items.unpickCancel();
    host.advance(0.5);
  }
  press(Key::E);
  EXPECT_EQ(m.selectColor, 100) << "the eraser";
  EXPECT_FALSE(m.items.isUnpick);
}

// G opens the shop as its button does, and Back closes it; not over the pause panel or an item's.
TEST_F(WithoutMouseTest, GOpensTheShopOnTheBoard) {
  returnOnTheFirstSmallPicture();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  ASSERT_FALSE(m.shop.isShopOpen);
  press(Key::G);
  EXPECT_TRUE(m.shop.isShopOpen);
  EXPECT_TRUE(m.shopPanel->activeInHierarchy());
  press(Key::Back);
  host.advance(0.5);
  ASSERT_FALSE(m.shop.isShopOpen) << "Back closes the shop";
  EXPECT_FALSE(m.shopPanel->activeInHierarchy());
  EXPECT_FALSE(m.flow.isPause) << "the same Back does not also pause";

  press(Key::P);
  ASSERT_TRUE(m.flow.isPause);
  press(Key::G);
  EXPECT_FALSE(m.shop.isShopOpen) << "the pause panel keeps the keys";
}

// On a wide screen the cursor follows within the board's own area, between the tool and palette
// columns: a cell in view there never moves the board; one past its edge glides it in.
TEST_F(WithoutMouseTest, OnAWideScreenTheCursorFollowsWithinTheWideBoardArea) {
  host.engine().setScreenShape(1920, 1080);
  returnOnTheFirstSmallPicture();
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  ASSERT_TRUE(m.layout.wide);
  game::CellCursor& cursor = game::CellCursor::of(m);
  const game::LevelLayout& l = m.layout;
  const auto inArea = [&](engine::Vec2 p) {
    return p.x >= l.markerMin.x - 0.5f && p.x <= l.markerMax.x + 0.5f && p.y >= l.markerMin.y - 0.5f &&
           p.y <= l.markerMax.y + 0.5f;
  };
  // The opening view shows the whole picture: across the row, the board stays where it is.
  const engine::Vec3 home = m.parent->transform.localPosition;
  float widest = 0;
  for (int i = 0; i < 11; ++i) {
    press(Key::Right);
    host.advance(0.3);
    widest = std::max(widest, std::abs(cursor.uiCentre().x));
    EXPECT_TRUE(m.parent->transform.localPosition == home) << "moved for cell " << cursor.cell().x;
  }
  ASSERT_EQ(cursor.cell(), (game::Index{11, 2}));
  ASSERT_GT(widest, 300) << "the row reaches past a phone's board";
  // Zoomed in, the cells at the far end are off the area until the cursor brings them in.
  for (int i = 0; i < 4; ++i) press(Key::Plus);
  host.advance(0.5);
  for (int i = 0; i < 11; ++i) {
    press(Key::Left);
    host.advance(0.3);
    EXPECT_TRUE(inArea(cursor.uiCentre())) << "cell " << cursor.cell().x << " at " << cursor.uiCentre().x;
  }
}

TEST_F(WithoutMouseTest, LaunchToAFinishedPictureWithAControllerAlone) {
  VirtualPad pad(host.engine());
  StageManager& sm = openTitle(12);
  ASSERT_TRUE(pad.plug()) << SDL_GetError();
  host.frames(2);
  EXPECT_EQ(engine::Input::controllersConnected(), 1);
  auto tap = [&](SDL_GameControllerButton b) {
    pad.button(b, true);
    host.frames(2);
    pad.button(b, false);
    host.frames(2);
  };

  // The left stick up reaches the tabs, the d-pad left the Small tab; A chooses it.
  EXPECT_EQ(focus().focused(), sm.btnObj[static_cast<std::size_t>(Vars::middleList[0])].get());
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32000);
  host.frames(2);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  host.frames(2);
  for (int i = 0; i < 6 && focusedName() != "tapBtn1"; ++i) tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  ASSERT_EQ(focusedName(), "tapBtn1");
  tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(Vars::tapNum, 1);
  ASSERT_EQ(focusedName(), "1");
  // A opens the picture; the first play's how-to describes the controller; B closes it and the
  // game starts.
  tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(sm.isHowTo);
  host.frame();
  ASSERT_NE(sm.controlsTxt.get(), nullptr);
  EXPECT_NE(sm.controlsTxt->text().find("LB / RB"), std::string::npos) << sm.controlsTxt->text();
  tap(SDL_CONTROLLER_BUTTON_B);
  host.frames(3);
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  ASSERT_EQ(m.selectColor, 0);

  // The right stick pans, the triggers zoom.
  tap(SDL_CONTROLLER_BUTTON_DPAD_UP);  // shows the cursor
  const float size = m.cameraSize;
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000);
  host.frames(2);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);  // a raw trigger at rest
  host.advance(0.4);
  EXPECT_LT(m.cameraSize, size) << "RT zooms in";
  const engine::Vec2 before = m.parent->transform.localPosition.xy();
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32000);
  host.advance(0.2);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  host.frames(2);
  EXPECT_LT(m.parent->transform.localPosition.x, before.x) << "the stick to the right shows more on the right";
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32000);
  host.frames(2);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
  host.advance(0.4);
  EXPECT_FLOAT_EQ(m.cameraSize, size) << "LT zooms back out";

  // A press of the left stick opens the shop; B closes it.
  ASSERT_FALSE(m.shop.isShopOpen);
  tap(SDL_CONTROLLER_BUTTON_LEFTSTICK);
  EXPECT_TRUE(m.shop.isShopOpen);
  EXPECT_TRUE(m.shopPanel->activeInHierarchy());
  tap(SDL_CONTROLLER_BUTTON_B);
  host.advance(0.5);
  ASSERT_FALSE(m.shop.isShopOpen) << "B closes the shop";

  // X finds, A paints; RB steps to the next colour once one is finished.
  game::CellCursor& cursor = game::CellCursor::of(m);
  for (int guard = 0; guard < 60 && !m.flow.isRestart; ++guard) {
    if (m.selectColor < 0) tap(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    tap(SDL_CONTROLLER_BUTTON_X);
    host.advance(0.5);
    const game::Index c = cursor.cell();
    ASSERT_TRUE(c.isCell());
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(m.pixels.at(c.x, c.y)->correct || m.flow.isRestart);
  }
  ASSERT_TRUE(m.flow.isRestart) << "the picture is complete";
  host.advance(2.5);
  EXPECT_TRUE(m.clearPanel->activeInHierarchy());
  EXPECT_EQ(Vars::clearLevels[0], 1);

  // Unplugged, the game hears it.
  pad.unplug();
  pad.pump();
  host.frames(2);
  EXPECT_EQ(engine::Input::controllersConnected(), 0);
}

TEST_F(WithoutMouseTest, AControllerStrokeAndStartPauses) {
  prefs().setInt("firstPlayCheck", 2);
  prefs().setInt("tapNum", 1);
  VirtualPad pad(host.engine());
  openTitle(12);
  ASSERT_TRUE(pad.plug()) << SDL_GetError();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  host.frames(2);
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  host.frames(3);
  ASSERT_EQ(host.engine().activeScene(), "LEVEL");
  host.advance(0.5);
  LevelManager& m = level();
  game::CellCursor& cursor = game::CellCursor::of(m);
  ASSERT_EQ(cursor.cell(), (game::Index{0, 2}));
  // A held while the d-pad moves down: a stroke down the red column.
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  host.frames(2);
  for (int i = 0; i < 2; ++i) {
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    host.frames(2);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    host.frames(2);
  }
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  host.frames(2);
  for (int y = 0; y < 3; ++y) EXPECT_TRUE(m.pixels.at(0, y)->correct) << y;
  EXPECT_EQ(cursor.cell(), (game::Index{0, 0}));
  // Start pauses; B (back) resumes.
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  host.frames(2);
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  host.frames(2);
  EXPECT_TRUE(m.flow.isPause);
  pad.button(SDL_CONTROLLER_BUTTON_B, true);
  host.frames(2);
  pad.button(SDL_CONTROLLER_BUTTON_B, false);
  host.advance(0.5);
  EXPECT_FALSE(m.flow.isPause);
}

}  // namespace
}  // namespace title_test
