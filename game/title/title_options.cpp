/*
 * Builds the title's option controls, search field and filter pills, and carries out the presses
 * on the option controls. The widgets are made without a position, and StageManager::applyLayout()
 * places them for the window's width. Colour symbols switch in place, but a change of language or
 * night mode loads the title scene again. Before that load the toggle leaves behind a notice, the
 * control to focus and the search, and showOptionStates() shows the waiting notice.
 */
#include "game/title/title_options.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/widget.h"
#include "game/board/board_sprites.h"
#include "game/board/colour_cues.h"
#include "game/services/audio_manager.h"
#include "game/services/language.h"
#include "game/services/localised.h"
#include "game/services/screen_shape.h"
#include "game/services/theme.h"
#include "game/board/colour_vision.h"
#include "game/state/vars.h"
#include "game/title/search_field.h"
#include "game/title/stage_manager.h"
#include "game/services/ui_build.h"

namespace game {

namespace {

// The icons are drawn at 64 pixels and shown by roundControl() at 38 units, hence the smooth
// filtering set on those made here.
constexpr int kIconPixels = 64;

// In the words the bundled CJK font covers.
const Localised kNightOn{"Night mode on", "나이트 모드 켜짐", "ナイト オン"};
const Localised kNightOff{"Night mode off", "나이트 모드 꺼짐", "ナイト オフ"};
const Localised kNightAuto{"Night mode follows the desktop", "나이트 모드 자동", "ナイト 自動"};
const Localised kSymbolsOn{"Colour symbols on", "색 기호 켜짐", "色の記号オン"};
const Localised kSymbolsOff{"Colour symbols off", "색 기호 꺼짐", "色の記号オフ"};
// Each entry is a language's own sign, so localised() picks the one for the language in use.
const Localised kLanguageShort{"EN", "한", "日"};
const Localised kLanguageCaption{"Language", "언어", "言語"};
// Shared by the button and by the ink choice in showOptionStates(), which must reckon with the
// colour really drawn.
constexpr engine::Color kLanguageTeal{0.1f, 0.42f, 0.45f, 1};
// Said on the title that the language or night control builds anew.
std::string noticeAfterRebuild;

// A crescent moon, white, anti-aliased.
std::shared_ptr<engine::Texture> moonIcon() {
  auto t = std::make_shared<engine::Texture>(kIconPixels, kIconPixels);
  // The crescent is a disc of radius 21.76 round the centre, less a second disc 0.85 times as
  // large whose centre is shifted by 0.55 and 0.45 of the radius.
  const float r = kIconPixels * 0.34f, c = kIconPixels / 2.0f;
  for (int y = 0; y < kIconPixels; ++y)
    for (int x = 0; x < kIconPixels; ++x) {
      // Measured at the pixel's centre, half a pixel in, so the shape is not shifted.
      const float px = x + 0.5f, py = y + 0.5f;
      // Both distances are in pixels and positive where the moon is: outer inside the big disc,
      // inner outside the cut. The smaller one decides. The middle pixel is well inside the disc
      // but about 3.7 inside the cut, so it stays clear.
      const float outer = r - std::hypot(px - c, py - c);
      const float inner = std::hypot(px - c - r * 0.55f, py - c - r * 0.45f) - r * 0.85f;
      // The added half makes a soft edge one pixel wide: a pixel centred right on the edge gets
      // alpha 0.5.
      const float a = std::clamp(std::min(outer, inner) + 0.5f, 0.0f, 1.0f);
      if (a > 0) t->setPixel(x, y, {1, 1, 1, a});
    }
  t->pointFilter = false;
  return t;
}

// Four of the colour symbols in a square, white.
std::shared_ptr<engine::Texture> symbolsIcon() {
  auto t = std::make_shared<engine::Texture>(kIconPixels, kIconPixels);
  const int half = kIconPixels / 2;
  const int kinds[4] = {0, 2, 1, 6};  // disc, triangle, square, plus
  for (int q = 0; q < 4; ++q) {
    // Each quarter is 32 wide and its symbol is asked for at 26, which with the offset of 3 leaves
    // an even margin. The last quarter, q = 3, starts at 35, 35.
    const engine::Texture s = makeSymbol(kinds[q], half - 6, {1, 1, 1, 1});
    const int ox = (q % 2) * half + 3, oy = (q / 2) * half + 3;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (const engine::Color c = s.getPixel(x, y); c.a > 0) t->setPixel(ox + x, oy + y, c);
  }
  t->pointFilter = false;
  return t;
}

// Makes the round button at the origin with its icon one depth above it. The returned object is
// what the StageManager keeps for placing and fading it.
engine::GameObject* roundControl(const char* name, engine::GameObject* top, engine::GameObject& mgr, const char* method,
                                 engine::Color colour, std::shared_ptr<engine::Texture> icon) {
  auto* back = ui::sprite(name, top, "button_round", {}, {60, 60}, 1);
  back->setColor(colour);
  ui::button(back->gameObject(), mgr, method);
  auto* w = ui::texture("icon", &back->gameObject(), {}, 2);
  w->setTexture(std::move(icon));
  w->setSize(38, 38);
  return &back->gameObject();
}

}  // namespace

// Must run before buildMainScene() gathers the corner row for BannerRoom, since that reads the
// controls and the search field stored in sm here.
void buildTitleOptions(engine::GameObject* top, engine::GameObject& mgr, StageManager& sm) {
  sm.nightBtn = roundControl("nightBtn", top, mgr, "toggleNight", {0.25f, 0.3f, 0.55f, 1}, moonIcon());
  sm.symbolsBtn = roundControl("symbolsBtn", top, mgr, "toggleSymbols", {0.55f, 0.36f, 0.85f, 1}, symbolsIcon());
  // The language: its short name on a round button.
  auto* lang = ui::sprite("languageBtn", top, "button_round", {}, {60, 60}, 1);
  lang->setColor(kLanguageTeal);
  ui::button(lang->gameObject(), mgr, "toggleLanguage");
  auto* text = ui::label("Label", &lang->gameObject(), "", {}, 28, {1, 1, 1, 1}, 2);
  text->setSize(60, 36);
  text->setBold(true);
  sm.languageBtn = &lang->gameObject();
  sm.fullscreenBtn = roundControl("fullscreenBtn", top, mgr, "toggleFullscreen", {0.3f, 0.55f, 0.9f, 1}, fullscreenIcon(kIconPixels));

  // The search field: a light box with the query (or a hint) and a clear mark while it holds one.
  auto* box = ui::sprite("searchField", top, "white", {}, {StageManager::kSearchWidth, StageManager::kSearchHeight}, 1);
  // The look is chosen once, at build time. That is enough because toggleNight() builds the scene
  // anew.
  box->setColor(Theme::isNight() ? engine::Color{0.22f, 0.24f, 0.30f, 1} : engine::Color{1, 1, 1, 0.92f});
  box->gameObject().addComponent<engine::Collider>();
  auto* field = box->gameObject().addComponent<SearchField>();
  const engine::Color ink = Theme::isNight() ? engine::Color{0.92f, 0.92f, 0.95f, 1} : engine::Color{0.2f, 0.18f, 0.22f, 1};
  auto* query = ui::label("Label", &box->gameObject(), "", {-14, 0, 0}, 28, ink, 2);
  // The text is 44 narrower than the box and moved 14 to the left, which leaves the right end to
  // the clear mark. applyLayout() repeats these figures when it resizes the box, so change both
  // together.
  query->setSize(StageManager::kSearchWidth - 44, 34);
  field->text = query;
  auto* x = ui::label("clearBtn", &box->gameObject(), "\xc3\x97", {StageManager::kSearchWidth / 2 - 20, 0, 0}, 30, ink, 3);
  x->setSize(36, 40);
  x->gameObject().addComponent<engine::Collider>();
  auto* clear = x->gameObject().addComponent<engine::ClickListener>();
  engine::ComponentRef<SearchField> fieldRef = field;
  // The callbacks here hold checked references, so one that outlives its field or manager does
  // nothing.
  clear->click = [fieldRef] {
    if (auto* f = fieldRef.get()) f->clear();
  };
  // Hidden at first because the field starts without a query; SearchField gets the object through
  // clearBtn.
  x->gameObject().setActive(false);
  field->clearBtn = &x->gameObject();
  engine::ComponentRef<StageManager> smRef = &sm;
  field->onChange = [smRef](const std::string& q) {
    if (auto* m = smRef.get()) m->setSearch(q);
  };
  sm.searchField = field;

  // The category filter beside it: a pill naming the category shown, a click the next one.
  auto* cat = ui::sprite("categoryBtn", top, "white", {}, {StageManager::kCategoryWidth, StageManager::kSearchHeight}, 1);
  cat->setColor(Theme::isNight() ? engine::Color{0.22f, 0.24f, 0.30f, 1} : engine::Color{1, 1, 1, 0.92f});
  ui::button(cat->gameObject(), mgr, "cycleCategory");
  ui::label("Label", &cat->gameObject(), "", {}, 28, ink, 2)->setSize(StageManager::kCategoryWidth - 12, 36);
  sm.categoryBtn = &cat->gameObject();
  // The state filter beside it, alike.
  auto* state = ui::sprite("stateBtn", top, "white", {}, {StageManager::kStateWidth, StageManager::kSearchHeight}, 1);
  // Copied from the category pill, so the two stay alike by day and by night.
  state->setColor(cat->color());
  ui::button(state->gameObject(), mgr, "cycleState");
  ui::label("Label", &state->gameObject(), "", {}, 28, ink, 2)->setSize(StageManager::kStateWidth - 12, 36);
  sm.stateBtn = &state->gameObject();
}

void StageManager::toggleFullscreen() {
  playSound("snd_btn");
  // The game:: prefix is needed: without it the name would find this method, which would call
  // itself without end.
  game::toggleFullscreen();
}

// Brings the controls into line with the stored options, so it must run after an option is
// changed. It also shows a notice left by the title before this one.
void StageManager::showOptionStates() {
  // A control that is off is drawn faded, as the sound icon shows its state.
  if (auto* b = symbolsBtn.get())
    if (auto* s = b->getComponent<engine::Sprite>()) s->setAlpha(ColourCues::optionOn() ? 1.0f : 0.45f);
  if (auto* b = nightBtn.get())
    if (auto* s = b->getComponent<engine::Sprite>()) s->setAlpha(Theme::isNight() ? 1.0f : 0.45f);
  // The language shown, faded while it follows the system.
  if (auto* b = languageBtn.get()) {
    const float alpha = language::choice() == "system" ? 0.45f : 1.0f;
    if (auto* s = b->getComponent<engine::Sprite>()) s->setAlpha(alpha);
    // Its letters in the ink that reads on the button as drawn, faded or not, on either page.
    const engine::Color page = Theme::colours().page, t = kLanguageTeal;
    // Mixes the teal over the page as fading does. At alpha 0.45 on a page with red 1, red becomes
    // 1 + (0.1 - 1) * 0.45 = 0.595; at alpha 1 the result is the teal itself.
    const engine::Color shown{page.r + (t.r - page.r) * alpha, page.g + (t.g - page.g) * alpha, page.b + (t.b - page.b) * alpha, 1};
    if (engine::GameObject* l = b->findChild("Label"))
      if (auto* text = l->getComponent<engine::Label>()) {
        text->setText(localised(kLanguageShort));
        text->setColor(board_sprites::betterInk(shown, {0.1f, 0.12f, 0.16f, 1}, {1, 1, 1, 1}));
      }
  }
  if (!noticeAfterRebuild.empty()) {
    showNotice(noticeAfterRebuild);
    // Cleared once shown, or the next toggleSymbols(), which also comes through here, would show
    // it again.
    noticeAfterRebuild.clear();
  }
}

void StageManager::toggleLanguage() {
  playSound("snd_btn");
  const std::string chosen = language::next(language::choice());
  // The choice is stored before the caption is looked up, so the notice can be in the language
  // just chosen.
  language::choose(chosen);
  noticeAfterRebuild = localised(kLanguageCaption) + std::string(": ") + language::name(chosen);
  // Must be the object name given in buildTitleOptions(), as the button itself is replaced with
  // the scene.
  focusAfterRebuild = "languageBtn";
  // Keeps the query and category, so a change of language does not lose the player's search.
  searchAfterRebuild = {searchQuery, searchCategory};
  engine::Engine::current().loadScene("MAIN");
}

void StageManager::toggleNight() {
  playSound("snd_btn");
  const Theme::Mode m = Theme::cycleMode();
  // cycleMode() returns the mode now in force. It has three states, and the one that is neither On
  // nor Off is the automatic one.
  noticeAfterRebuild = localised(m == Theme::Mode::On ? kNightOn : m == Theme::Mode::Off ? kNightOff : kNightAuto);
  focusAfterRebuild = "nightBtn";
  searchAfterRebuild = {searchQuery, searchCategory};
  engine::Engine::current().loadScene("MAIN");
}

void StageManager::toggleSymbols() {
  playSound("snd_btn");
  // The option is read, flipped and stored before showOptionStates() reads it back to set the
  // fade. The notice comes last, so it replaces any that call has shown.
  const bool on = !ColourCues::optionOn();
  ColourCues::setOption(on);
  showOptionStates();
  showNotice(localised(on ? kSymbolsOn : kSymbolsOff));
}

}  // namespace game
