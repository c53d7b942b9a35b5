// The title's search field as the player meets it: a click gives it the keyboard, typing through
// the engine's input filters the group shown by name, and the back key or the clear mark empty it.
#include "game/title/search_field.h"

#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/gfx/text_raster.h"
#include "engine/ui/focus.h"
#include "game/title/picture_names.h"
#include "game/services/theme.h"
#include "tests/title/title_fixture.h"
#include "engine/io/resources.h"

namespace title_test {
namespace {

using game::StageManager;
using game::Vars;

// Names are given to the middle group, the one a fresh title shows. The tests type or click
// through the host, let frames pass and read the picture numbers back from the button positions,
// so the filter is judged by what really stands on the grid.
class SearchTest : public TitleTest {
 protected:
  // Names for the middle group's pictures (numbers 2, 4, 8, 11, 14, 17, 20, 23).
  void SetUp() override {
    // The base set-up comes first because assets_ is used right after it. Pictures 4, 20 and 23
    // get neither name nor category, so they show only while nothing is filtered.
    TitleTest::SetUp();
    std::ofstream(assets_ / "LEVEL" / "names.json") << R"({
      "categories": {"Animals & Nature": {"en": "Animals & Nature", "kr": "동물과 자연"},
                     "Food & Drink": {"en": "Food & Drink", "kr": "음식과 음료"}},
      "pictures": {
        "2": {"en": "red apple", "kr": "빨간 사과", "category": "Food & Drink"},
        "8": {"en": "Fox", "kr": "여우", "category": "Animals & Nature"},
        "11": {"en": "fox terrier", "kr": "폭스테리어", "category": "Animals & Nature"},
        "14": {"en": "food box", "kr": "도시락", "category": "Food & Drink"},
        "17": {"en": "owl", "kr": "올빼미", "category": "Animals & Nature"}
      }})";
  }

  void press(engine::GameObject* control) {
    ASSERT_NE(control, nullptr);
    auto cams = host.engine().findObjectsOfType<engine::Camera>();
    ASSERT_FALSE(cams.empty());
    host.click(cams.front()->worldToScreen(control->transform.position().xy()));
    // The frames let the click arrive and its effects settle before the caller looks.
    host.frames(3);
  }
  engine::GameObject* field() { return &manager().searchField->gameObject(); }
  // The pictures of the list on the grid, in reading order (number by position).
  std::vector<std::int32_t> shown() {
    StageManager& sm = manager();
    // The sort key is the negated y, so upper rows come first, then x. Places (150, 267), (-150,
    // -33) and (-150, 267) get the keys (-267, 150), (33, -150) and (-267, -150), which puts the
    // third place first and the second last.
    std::vector<std::pair<std::pair<float, float>, std::int32_t>> at;
    for (std::size_t i = 0; i < sm.btnObj.size(); ++i) {
      engine::GameObject* b = sm.btnObj[i].get();
      // Buttons of other groups and filtered pictures still exist but are parked off the grid, so
      // the position tells which ones are shown.
      if (!b || b->transform.localPosition == StageManager::kParked) continue;
      at.push_back({{-b->transform.localPosition.y, b->transform.localPosition.x}, Vars::numberAt(static_cast<int>(i))});
    }
    std::sort(at.begin(), at.end());
    std::vector<std::int32_t> out;
    for (const auto& [pos, n] : at) out.push_back(n);
    return out;
  }
  // The first two places of the grid hold the first two pictures shown, with no gap.
  void expectPacked() {
    StageManager& sm = manager();
    std::vector<engine::Vec3> places;
    for (std::size_t i = 0; i < sm.btnObj.size(); ++i)
      if (auto* b = sm.btnObj[i].get(); b && b->transform.localPosition != StageManager::kParked)
        places.push_back(b->transform.localPosition);
    // With n buttons on the grid, the first n places must all be taken: three need (-150, 267),
    // (150, 267) and (-150, -33). The integer division k / 2 gives the row. An empty grid passes
    // without a check.
    for (std::size_t k = 0; k < places.size(); ++k)
      EXPECT_TRUE(std::find(places.begin(), places.end(),
                            engine::Vec3(k % 2 ? 150.0f : -150.0f, 267.0f - static_cast<float>(k / 2) * 300, 0)) !=
                  places.end())
          << "place " << k;
  }
  std::string tabCount() {
    return manager().tapBtn2->gameObject().findChild("clearTxt")->getComponent<engine::Label>()->text();
  }
};

// Picture numbers, not list indices, in grid order when nothing is filtered.
const std::vector<std::int32_t> kMiddle = {2, 4, 8, 11, 14, 17, 20, 23};

TEST_F(SearchTest, TypingFiltersTheGroupShownByNameAndBackEmptiesTheFieldBeforeLeaving) {
  openTitle();
  ASSERT_EQ(Vars::tapNum, 2);
  EXPECT_EQ(shown(), kMiddle);
  EXPECT_FALSE(host.engine().input().wantsText());
  press(field());
  EXPECT_TRUE(host.engine().input().wantsText()) << "a click gives the field the keyboard";

  // Two portions typed in separate frames must add up in the field.
  host.type("fo");
  host.frame();
  host.type("X");  // case does not matter
  host.frames(2);
  EXPECT_EQ(manager().searchQuery, "foX");
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{8, 11}));
  expectPacked();
  EXPECT_EQ(tabCount(), "( 0/8 )") << "the tab counts the whole group";

  host.erase();
  host.frames(2);
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{8, 11, 14})) << "'fo' holds food box too";
  expectPacked();
  // The field still held "fo", so it now reads "foxyz", which no name contains.
  host.type("xyz");
  host.frames(2);
  EXPECT_TRUE(shown().empty());

  // Escape (the back key) empties the field and leaves the title alone; again, the field lets go.
  host.backKey();
  host.frames(2);
  EXPECT_EQ(manager().searchQuery, "");
  EXPECT_EQ(shown(), kMiddle);
  EXPECT_FALSE(manager().isExit);
  host.backKey();
  host.frames(2);
  EXPECT_FALSE(manager().isExit);
  EXPECT_FALSE(host.engine().input().wantsText());
  host.type("fox");  // nobody types into a field without the focus
  host.frames(2);
  EXPECT_EQ(shown(), kMiddle);
  host.backKey();
  host.frames(2);
  EXPECT_TRUE(manager().isExit) << "with the field let go the back key asks to leave";
}

TEST_F(SearchTest, TheClearMarkEmptiesTheFieldAndOtherGroupsAreFilteredToo) {
  openTitle();
  press(field());
  host.type("owl");
  host.frames(2);
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{17}));
  engine::GameObject* clear = field()->findChild("clearBtn");
  ASSERT_TRUE(clear && clear->activeSelf()) << "the clear mark shows while there is a query";
  press(clear);
  EXPECT_EQ(shown(), kMiddle);
  EXPECT_FALSE(clear->activeSelf());
  press(field());
  host.type("fox");
  host.frames(2);
  // The query stays when the group changes and is applied to the new one.
  manager().smallBtnClick();  // no small picture is named fox
  host.frames(2);
  EXPECT_TRUE(shown().empty());
}

TEST_F(SearchTest, TheCategoryControlCyclesThroughTheCategoriesAndCombinesWithTheText) {
  openTitle();
  engine::GameObject* cat = manager().categoryBtn.get();
  ASSERT_NE(cat, nullptr);
  auto caption = [&] { return cat->findChild("Label")->getComponent<engine::Label>()->text(); };
  EXPECT_EQ(caption(), "All");
  // The steps are press, type, press, erase, press. With "fox" typed, Food & Drink shows nothing,
  // as its names are "red apple" and "food box"; erasing the three letters brings both back. The
  // last press wraps round to All.
  const struct {
    const char* typed;  // then erased as many times as `erase`
    int erase;
    const char* category;
    std::vector<std::int32_t> shown;
  } steps[] = {
      {"", 0, "Animals & Nature", {8, 11, 17}},
      {"fox", 0, "Animals & Nature", {8, 11}},
      {"", 0, "Food & Drink", {}},
      {"", 3, "Food & Drink", {2, 14}},
      {"", 0, "All", kMiddle},
  };
  bool first = true;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.category);
    // A step that neither types nor erases stands for a press on the category control.
    if (std::string(s.typed).empty() && s.erase == 0) {
      press(cat);
    } else {
      // The field is clicked just once. A later press on the category control must not take the
      // keyboard away, or the erasing step would do nothing.
      if (first) press(field());
      first = false;
      host.type(s.typed);
      host.frame();
      for (int i = 0; i < s.erase; ++i) {
        host.erase();
        host.frame();
      }
      host.frames(2);
    }
    EXPECT_EQ(caption(), s.category);
    EXPECT_EQ(shown(), s.shown);
    expectPacked();
  }
}

TEST_F(SearchTest, TheSearchLastsWhenNightModeBuildsTheTitleAgain) {
  openTitle();
  press(manager().categoryBtn.get());
  press(field());
  host.type("fox");
  host.frames(2);
  ASSERT_EQ(shown(), (std::vector<std::int32_t>{8, 11}));
  press(manager().nightBtn.get());
  host.advance(1);
  // manager() is called again because the press built a new title. The query must be in the
  // manager and in the field, or the filter and the visible text would disagree.
  EXPECT_EQ(manager().searchQuery, "fox");
  EXPECT_EQ(manager().searchField->query(), "fox");
  EXPECT_EQ(manager().searchCategory, "Animals & Nature");
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{8, 11}));
  // The theme is reached by static calls and not held by this fixture, so the night look switched
  // on above is switched off here.
  game::Theme::setNight(false);
}

TEST_F(SearchTest, NamesAreSearchedInThePlayersLanguage) {
  engine::Settings::set("device.platform", "android");
  engine::Settings::set("device.country", "KR");
  openTitle();
  ASSERT_EQ(Vars::countryCode, "kr");
  press(field());
  host.type("여우");
  host.frames(2);
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{8}));
  // The letter takes three bytes in UTF-8; removing a single byte would leave broken text instead
  // of "여".
  host.erase();  // a whole Korean letter goes
  host.frames(2);
  EXPECT_EQ(manager().searchQuery, "여");
  host.erase();
  host.type("fox");  // the English names are not the player's
  host.frames(3);
  EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace title_test

namespace title_test {
namespace {

// Nothing in the group shown: a line says so, with what the other groups hold.
TEST_F(SearchTest, NothingFoundSaysSoWithTheOtherGroupsCounts) {
  openTitle();
  manager().smallBtnClick();
  host.frames(2);
  engine::Label* none = manager().noMatchTxt.get();
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->gameObject().activeInHierarchy()) << "the whole group shows: nothing to say";
  press(field());
  host.type("fox");
  host.frames(2);
  EXPECT_TRUE(shown().empty());
  ASSERT_TRUE(none->gameObject().activeInHierarchy());
  EXPECT_EQ(none->text(), "No pictures match\nMedium: 2");
  host.type("zz");
  host.frames(2);
  EXPECT_EQ(none->text(), "No pictures match\nNone in the other sizes either");
  manager().meddleBtnClick();
  host.erase();
  host.erase();
  host.frames(2);
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{8, 11}));
  EXPECT_FALSE(none->gameObject().activeInHierarchy()) << "gone once pictures show";
}

// Kana, widths and case fold together; CLDR's keywords count as names.
TEST(SearchFolding, KanaWidthsAndCaseFoldTogether) {
  namespace names = game::picture_names;
  const struct {
    const char *a, *b;
  } same[] = {
      {"ネコ", "ねこ"}, {"ｷﾂﾈ", "きつね"}, {"ｶﾞｯﾊﾟ", "がっぱ"}, {"ｳﾞ", "ゔ"}, {"ＦＯＸ", "fox"},
      {"Ｆｏｘ　１", "fox 1"}, {"Fox", "fox"}, {"猫", "猫"}, {"여우", "여우"},
  };
  for (const auto& c : same) EXPECT_EQ(names::folded(c.a), names::folded(c.b)) << c.a << " / " << c.b;
  EXPECT_NE(names::folded("ねこ"), names::folded("ねご"));
  EXPECT_NE(names::folded("ﾊﾟ"), names::folded("バ"));
}

TEST_F(SearchTest, KeywordsAndKanaFindPicturesThroughTheField) {
  std::ofstream(assets_ / "LEVEL" / "names.json") << R"({"categories": {}, "pictures": {
      "8": {"en": "Fox", "jp": "狐", "category": ""}, "11": {"en": "Cat", "jp": "ネコ", "category": ""},
      "14": {"en": "Cat Face", "jp": "猫の顔", "category": ""}}})";
  std::ofstream(assets_ / "LEVEL" / "keywords.json") << R"({"pictures": {
      "8": {"jp": ["キツネ", "動物"], "en": ["animal"]}, "14": {"jp": ["ネコ", "顔"]}}})";
  engine::Settings::set("device.platform", "android");
  engine::Settings::set("device.country", "JP");
  openTitle();
  ASSERT_EQ(Vars::countryCode, "jp");
  const struct {
    const char* typed;
    std::vector<std::int32_t> shown;
  } cases[] = {
      {"ねこ", {11, 14}},    // the name ネコ, and 猫の顔 through its keyword ネコ
      {"ｷﾂﾈ", {8}},         // half-width katakana, the keyword キツネ
      {"動物", {8}},
      {"ＮＥＫＯ", {}},      // English keywords are not the player's language
  };
  press(field());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    while (!manager().searchQuery.empty()) {
      host.erase();
      host.frame();
    }
    host.type(c.typed);
    host.frames(2);
    EXPECT_EQ(shown(), c.shown);
  }
}

// The field keeps what it can show at its own size, draws no blanks, and speaks the language shown.
TEST_F(SearchTest, TheFieldTakesWhatItShowsReadablyAndItsHintFollowsTheLanguage) {
  openTitle();
  game::SearchField& f = *manager().searchField.get();
  engine::Label& text = *f.text.get();
  EXPECT_EQ(text.text(), "Search");
  Vars::countryCode = "kr";  // the language applied after the title was built
  host.frames(2);
  EXPECT_EQ(text.text(), "검색");
  Vars::countryCode = "en";
  press(field());
  host.type("\xF0\x9F\x90\x88" "ox\xE2\x9D\xA4\xEF\xB8\x8F");  // a cat and a heart around "ox"
  host.frames(2);
  EXPECT_EQ(f.query(), "ox") << "pictographs the fonts cannot draw are refused";
  host.type(std::string(600, 'w'));
  host.frames(2);
  const std::size_t kept = f.query().size();
  EXPECT_GT(kept, 3u) << f.query() << " in " << text.width();
  EXPECT_LT(kept, 40u);
  engine::TextRaster raster(engine::Resources::root() / "fonts");
  SDL_Surface* drawn = raster.render(f.query() + "|", {text.fontSize()}, 0);
  ASSERT_NE(drawn, nullptr);
  EXPECT_LE(static_cast<float>(drawn->w), text.width()) << "drawn at its size, not shrunk";
  SDL_FreeSurface(drawn);
  host.type("w");
  host.frames(2);
  EXPECT_EQ(f.query().size(), kept) << "a full box takes no more";
}

}  // namespace
}  // namespace title_test

namespace title_test {
namespace {

// The state pill: all, begun, not begun, finished, each with the text and the category.
TEST_F(SearchTest, TheStateFilterCombinesWithTheTextAndSaysWhatItShows) {
  storeCleared({8});
  savePainting(11, picture({40, 40}));
  savePainting(8, picture({40, 40}));  // finished, and its painting kept
  openTitle();
  engine::GameObject* state = manager().stateBtn.get();
  ASSERT_NE(state, nullptr);
  auto caption = [&] { return state->findChild("Label")->getComponent<engine::Label>()->text(); };
  EXPECT_EQ(caption(), "Any progress");
  const struct {
    const char* caption;
    std::vector<std::int32_t> shown, withFox;
  } steps[] = {
      {"In progress", {11}, {11}},
      {"Not started", {2, 4, 14, 17, 20, 23}, {}},
      {"Finished", {8}, {8}},
      {"Any progress", kMiddle, {8, 11}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.caption);
    press(state);
    EXPECT_EQ(caption(), s.caption);
    EXPECT_EQ(shown(), s.shown);
    press(field());
    host.type("fox");
    host.frames(2);
    EXPECT_EQ(shown(), s.withFox);
    EXPECT_EQ(manager().noMatchTxt->gameObject().activeInHierarchy(), s.withFox.empty());
    while (!manager().searchQuery.empty()) {
      host.erase();
      host.frame();
    }
    host.backKey();  // the field lets go
    host.frames(2);
  }
  // It lasts while night mode builds the title anew, and a title opened afresh shows all.
  press(state);
  press(manager().nightBtn.get());
  host.advance(1);
  EXPECT_EQ(shown(), (std::vector<std::int32_t>{11}));
  game::Theme::setNight(false);
  openTitle();
  EXPECT_EQ(shown(), kMiddle);
}

}  // namespace
}  // namespace title_test
