/*
 * Turns hand-made SDL events into engine input without opening a window. A test passes an event to
 * the mapper, runs a frame of a headless host and then reads the engine's input state, because
 * input becomes visible with the frame and not at the call. Events that concern the window or the
 * program are answered by the action handle() returns, and pause and focus changes reach the
 * behaviours during the call. Whether a text field wants typing is state kept in the input, and it
 * changes what the same key means.
 */
#include "engine/platform/sdl_host.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>

#include <string>
#include <vector>

#include "engine/platform/headless_host.h"

using engine::Key;
using engine::SdlInputMapper;

namespace {

// Writes each callback down as a word, so one comparison checks both the order and that nothing
// came twice.
class Lifecycle : public engine::Behaviour {
 public:
  std::vector<std::string> seen;
  void onApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
  void onApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
};

// SDL counts mouse positions from the top left with y growing downwards, so the tests give them
// that way and expect them flipped.
SDL_Event mouse(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
// The modifiers stay zero, meaning a bare key press; a test that needs Ctrl or Shift sets
// keysym.mod afterwards.
SDL_Event key(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}
SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}
// SDL gives finger positions as fractions of the window, from 0 to 1, not as pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class SdlInputMapperTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the host must stand before the mapper
  // that is made from its engine.
  engine::HeadlessHost host;
  SdlInputMapper mapper{host.engine()};
  engine::InputState& in() { return host.engine().input(); }
};

TEST_F(SdlInputMapperTest, MouseButtonsArePointersWithYUp) {
  mapper.handle(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200));
  host.frame();
  EXPECT_TRUE(in().mouseButtonDown(0));
  // The logical screen is 1280 high, so y = 200 from the top is 1280 - 200 = 1080 from the bottom.
  EXPECT_EQ(in().mousePosition(), (engine::Vec2{100, 1080}));
  EXPECT_EQ(in().touchCount(), 1) << "the held left button is one finger";
  mapper.handle(mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 200));
  // The right button goes down before the frame that shows the left one's release. It is button 1
  // to the engine, and holding it does not count as a touch.
  mapper.handle(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
  host.frame();
  EXPECT_TRUE(in().mouseButtonUp(0));
  host.frame();
  EXPECT_TRUE(in().mouseButton(1));
  EXPECT_EQ(in().touchCount(), 0) << "no finger and the primary button up: no touch";
}

TEST_F(SdlInputMapperTest, ADroppedFileReachesTheNextFrameOnce) {
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/home/player/Pictures/cat.jpg");  // the mapper frees it, as SDL asks
  mapper.handle(drop);
  host.frame();
  EXPECT_EQ(in().droppedFiles(), (std::vector<std::string>{"/home/player/Pictures/cat.jpg"}));
  // A second frame without a new event must find the list empty, or the same picture would be
  // taken twice.
  host.frame();
  EXPECT_TRUE(in().droppedFiles().empty());
}

TEST_F(SdlInputMapperTest, KeysMapToTheEngineKeys) {
  const std::pair<SDL_Keycode, Key> cases[] = {
      {SDLK_ESCAPE, Key::Back}, {SDLK_BACKSPACE, Key::Back}, {SDLK_AC_BACK, Key::Back},
      {SDLK_HOME, Key::Home},   {SDLK_0, Key::Digit0},       {SDLK_7, Key::Digit7},
  };
  for (const auto& [sdl, k] : cases) {
    mapper.handle(key(sdl));
    // No key-up is ever sent, so the three Back keys in a row pass only if each press is seen as a
    // new one in its own frame.
    host.frame();
    EXPECT_TRUE(in().keyDown(k)) << SDL_GetKeyName(sdl);
  }
  // Full screen and quitting are not keys of the game; the mapper hands them back for its caller
  // to carry out.
  EXPECT_EQ(mapper.handle(key(SDLK_F11)), SdlInputMapper::Action::ToggleFullscreen);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(mapper.handle(quit), SdlInputMapper::Action::Quit);
}

TEST_F(SdlInputMapperTest, TypedTextAndBackspaceGoToAFieldOnlyWhileOneWantsText) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The event holds its text in a fixed array, so the copy is bounded by the array's size. The
  // text is a "b" and one three-byte UTF-8 character, which checks that bytes above 127 arrive
  // whole.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "b\xea\xb3\xb0");
  // No field: Backspace is Back, letters are the game's keys, typed text goes nowhere.
  mapper.handle(text);
  mapper.handle(key(SDLK_BACKSPACE));
  mapper.handle(key(SDLK_b));
  mapper.handle(key(SDLK_g));
  host.frame();
  EXPECT_TRUE(in().keyDown(Key::Back));
  EXPECT_TRUE(in().keyDown(Key::B));
  EXPECT_TRUE(in().keyDown(Key::G)) << "the shop's key";
  EXPECT_EQ(in().typedText(), "");
  // A field with the keyboard: the text, Backspace as Erase, the letter key no game key.
  in().wantText(true);
  // The same events as before now go the other way: the "b" arrives as text only, though its key
  // press is sent too.
  mapper.handle(text);
  mapper.handle(key(SDLK_b));
  host.frame();
  EXPECT_EQ(in().typedText(), "b\xea\xb3\xb0");
  EXPECT_FALSE(in().keyDown(Key::B));
  mapper.handle(key(SDLK_BACKSPACE));
  host.frame();
  EXPECT_TRUE(in().keyDown(Key::Erase));
  EXPECT_FALSE(in().keyDown(Key::Back));
  EXPECT_EQ(in().typedText(), "") << "text lasts one frame";
  // The field still wants text here, so Escape, unlike Backspace, keeps its meaning while typing.
  mapper.handle(key(SDLK_ESCAPE));
  host.frame();
  EXPECT_TRUE(in().keyDown(Key::Back)) << "Escape still leaves or clears";
}

TEST_F(SdlInputMapperTest, CtrlZUndoesAndCtrlShiftZOrCtrlYRedoOutsideTextFields) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    Key want;
  };
  // The cases mix left and right Ctrl, so a check for one side's bit alone would fail.
  for (const Case c : {Case{SDLK_z, KMOD_LCTRL, Key::Undo}, Case{SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Key::Redo},
                       Case{SDLK_y, KMOD_RCTRL, Key::Redo}}) {
    SDL_Event e = key(c.sym);
    e.key.keysym.mod = c.mod;
    mapper.handle(e);
    host.frame();
    EXPECT_TRUE(in().keyDown(c.want)) << c.sym << " " << c.mod;
    // Ctrl+Shift+Z also contains Ctrl+Z, so the opposite key must be seen to stay up. This also
    // catches an Undo left over from the case before.
    EXPECT_FALSE(in().keyDown(c.want == Key::Undo ? Key::Redo : Key::Undo));
  }
  // Z without Ctrl is no key of the game; with a field typing, Ctrl+Z is the field's.
  mapper.handle(key(SDLK_z));
  host.frame();
  EXPECT_FALSE(in().keyDown(Key::Undo));
  in().wantText(true);
  SDL_Event e = key(SDLK_z);
  e.key.keysym.mod = KMOD_LCTRL;
  mapper.handle(e);
  host.frame();
  EXPECT_FALSE(in().keyDown(Key::Undo));
}

TEST_F(SdlInputMapperTest, FingersAreTouchesInLogicalPixels) {
  mapper.handle(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  mapper.handle(finger(SDL_FINGERDOWN, 77, 0.75f, 0.25f));
  host.frame();
  ASSERT_EQ(in().touchCount(), 2);
  // On the 720 by 1280 logical screen the first finger is at 0.25 * 720 = 180 and (1 - 0.5) * 1280
  // = 640, the second at 0.75 * 720 = 540 and (1 - 0.25) * 1280 = 960. Touches are listed in the
  // order the fingers landed, not by id: 9001 comes before 77.
  EXPECT_EQ(in().touch(0).position, (engine::Vec2{180, 640}));
  EXPECT_EQ(in().touch(1).position, (engine::Vec2{540, 960}));
  mapper.handle(finger(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  mapper.handle(finger(SDL_FINGERUP, 77, 0.75f, 0.25f));
  host.frame();
  // The count is read only after a second frame, so the test leaves open whether a lifted finger
  // still counts in the frame that ends it.
  host.frame();
  EXPECT_EQ(in().touchCount(), 0);
}

TEST_F(SdlInputMapperTest, MinimiseAndFocusSendPauseAndFocusOncePerChange) {
  auto* l = host.engine().createObject("watcher")->addComponent<Lifecycle>();
  mapper.handle(window(SDL_WINDOWEVENT_MINIMIZED));
  mapper.handle(window(SDL_WINDOWEVENT_FOCUS_LOST));
  mapper.handle(window(SDL_WINDOWEVENT_RESTORED));
  mapper.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED));
  mapper.handle(window(SDL_WINDOWEVENT_FOCUS_LOST));
  // Losing focus while already minimised adds a blur but no second pause, and the return gives a
  // single resume. The last focus loss comes with no minimise before it, and pauses as well as
  // blurs. No frame runs here, so the callbacks come from handle() itself.
  EXPECT_EQ(l->seen, (std::vector<std::string>{"pause", "blur", "resume", "focus", "pause", "blur"}));
}

}  // namespace

namespace {

// A window whose picture was lost (exposed, resized) asks for a whole redraw, since a still
// renderer would otherwise present nothing new.
TEST_F(SdlInputMapperTest, ExposedOrResizedWindowAsksForARedraw) {
  using A = engine::SdlInputMapper::Action;
  EXPECT_EQ(mapper.handle(window(SDL_WINDOWEVENT_EXPOSED)), A::Redraw);
  // A new size has its own answer, so the caller can tell it from a picture that only needs
  // drawing again.
  EXPECT_EQ(mapper.handle(window(SDL_WINDOWEVENT_SIZE_CHANGED)), A::Resized);
  EXPECT_EQ(mapper.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED)), A::None);
  // This one comes from SDL's renderer and is not a window event, so the window() helper cannot
  // make it.
  SDL_Event lost{};
  lost.type = SDL_RENDER_TARGETS_RESET;
  EXPECT_EQ(mapper.handle(lost), A::Redraw) << "textures drawn into were lost";
}

}  // namespace
