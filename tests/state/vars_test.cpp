/*
 * Checks the game's static saved state: what Vars reads from the key-value store at init, how gold
 * is kept in range, how cleared-level flags become text and back, and how a level PNG becomes a
 * colour grid with a palette. Vars keeps its values in statics, so the fixtures reset them around
 * their tests. Stored values are put in through prefs() or straight into prefs.sqlite3;
 * host.restart(), Vars::reset() and Vars::init(), in that order, then stand for a new run of the
 * game. The last test pins the limits of colour comparison.
 */
#include "game/state/vars.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "engine/io/player_data.h"

using game::Vars;

namespace {

class VarsTest : public ::testing::Test {
 protected:
  void SetUp() override { Vars::reset(); }
  void TearDown() override { Vars::reset(); }
  engine::HeadlessHost host;
  // Looked up on each call, so no test holds a reference to the store across host.restart().
  engine::KeyValueStore& prefs() { return engine::prefs(host.engine()); }
};

TEST_F(VarsTest, FreshInstallDefaults) {
  Vars::init();
  EXPECT_EQ(Vars::snd, 0);
  EXPECT_EQ(Vars::gold, 0);
  EXPECT_EQ(Vars::tapNum, 2);
  EXPECT_EQ(Vars::selectLevel, 1);
  EXPECT_EQ(Vars::clearLevels.size(), 993u);
  EXPECT_EQ(Vars::loadedImg.size(), 993u);
  for (auto f : Vars::clearLevels) ASSERT_EQ(f, 0);
}

TEST_F(VarsTest, InitReadsEveryStoredKey) {
  struct Case {
    int stored;
    int tapNum;
  };
  // Zero and negative values fall back to 2, the fresh-install default, while 1 and 3 are taken as
  // stored. There is no reset between rounds, so each init must overwrite what the round before
  // left.
  for (Case c : {Case{0, 2}, Case{-5, 2}, Case{1, 1}, Case{3, 3}}) {
    prefs().setInt("tapNum", c.stored);
    Vars::init();
    EXPECT_EQ(Vars::tapNum, c.tapNum) << "stored " << c.stored;
  }
  prefs().setInt("snd", 1);
  prefs().setInt("gold", 740);
  prefs().setInt("clearLevel", 41);
  prefs().setInt("playTime", 3);
  prefs().setInt("smallSelect", 7);
  prefs().setInt("middleSelect", 8);
  prefs().setInt("largeSelect", 9);
  prefs().setInt("clearTime", 11);
  host.restart();  // a new run reads what the last one stored
  // Clears the statics, so the values checked below can only have come from the store.
  Vars::reset();
  Vars::init();
  EXPECT_EQ(Vars::snd, 1);
  EXPECT_EQ(Vars::gold, 740);
  EXPECT_EQ(Vars::clearLevel, 41);
  // No key was stored for this one: it follows from clearLevel, 41 + 1 = 42.
  EXPECT_EQ(Vars::selectLevel, 42);
  EXPECT_EQ(Vars::playTime, 3);
  EXPECT_EQ(Vars::smallSelectNum, 7);
  EXPECT_EQ(Vars::middleSelectNum, 8);
  EXPECT_EQ(Vars::largeSelectNum, 9);
  EXPECT_EQ(Vars::clearTime, 11);
}

TEST_F(VarsTest, StoredGoldOutsideTheIntegerRangeIsClampedWithALogLine) {
  struct Case {
    const char* stored;  // as another program may leave it in the file
    int gold;
  };
  // The kept range is 0 to 2147483647. Cutting 4294967295 down to 32 bits would give -1, so the
  // expected maximum shows that the limit is applied to the wide value.
  for (Case c : {Case{"9223372036854775807", 2147483647}, Case{"4294967295", 2147483647}, Case{"-5000", 0},
                 Case{"-9223372036854775808", 0}, Case{"2147483647", 2147483647}, Case{"740", 740}}) {
    SCOPED_TRACE(c.stored);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((host.dataDir() / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("UPDATE kv SET ival = ") + c.stored + " WHERE key = 'gold'";
    // An UPDATE changes nothing when the row is absent. This makes the row in the first round and
    // leaves it alone afterwards.
    ASSERT_EQ(sqlite3_exec(db, "INSERT OR IGNORE INTO kv(key, ival) VALUES('gold', 0)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    host.restart();
    Vars::reset();
    engine::LogCapture log;
    Vars::init();
    EXPECT_EQ(Vars::gold, c.gold);
    // A log line is due exactly when the clamped number, written out, differs from the stored
    // text: "-5000" became 0 and is logged, "740" stayed and is not.
    EXPECT_EQ(log.contains(std::string("gold: the stored ") + c.stored), std::to_string(c.gold) != c.stored);
  }
}

// Gold that another program left as something other than a whole number: 0 is used, and the log
// says so (it used to start from nothing unnoticed).
TEST_F(VarsTest, StoredGoldThatIsNotAWholeNumberIsLoggedAndZeroIsUsed) {
  struct Case {
    const char* sql;  // as another program may leave the store
    bool logged;
  };
  // SQLite lets a column hold other types than the declared one, so text, a fraction, NULL and a
  // blob can all turn up here. A missing row and a real 0 also give 0, but are ordinary and stay
  // out of the log.
  for (Case c : {Case{"UPDATE kv SET ival = 'abc' WHERE key = 'gold'", true},
                 Case{"UPDATE kv SET ival = 12.5 WHERE key = 'gold'", true},
                 Case{"UPDATE kv SET ival = NULL, sval = 'abc' WHERE key = 'gold'", true},
                 Case{"UPDATE kv SET ival = x'00ff' WHERE key = 'gold'", true},
                 Case{"DELETE FROM kv WHERE key = 'gold'", false}, Case{"UPDATE kv SET ival = 0 WHERE key = 'gold'", false}}) {
    SCOPED_TRACE(c.sql);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((host.dataDir() / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    // Every round starts from 740, so a 0 after init comes from the case itself. REPLACE also
    // brings back a deleted row and drops the sval an earlier case set.
    ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO kv(key, ival) VALUES('gold', 740)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    host.restart();
    Vars::reset();
    engine::LogCapture log;
    Vars::init();
    EXPECT_EQ(Vars::gold, 0);
    EXPECT_EQ(log.count("gold: the stored value is not a whole number; 0 is used"), c.logged ? 1 : 0);
  }
}

TEST(GoldSum, SumsStayInsideTheStoredRangeAndSayWhatDidNotFit) {
  // Held in 64 bits so that the test's own sums, such as kMost + kMost, do not overflow.
  constexpr std::int64_t kMost = 2147483647;
  struct Case {
    std::int64_t have, add, sum;
  };
  // Both ends are covered: kMost - 5 + 10 stops at kMost and 10 - 30 stops at 0. kMost - 50 + 50
  // lands exactly on the limit, so nothing is lost and nothing is logged.
  for (Case c : {Case{kMost - 5, 10, kMost}, Case{kMost, 500, kMost}, Case{kMost, kMost, kMost}, Case{10, -30, 0},
                 Case{100, 50, 150}, Case{kMost - 50, 50, kMost}, Case{0, -kMost, 0}, Case{kMost, -kMost, 0}}) {
    SCOPED_TRACE(std::to_string(c.have) + " + " + std::to_string(c.add));
    engine::LogCapture log;
    EXPECT_EQ(Vars::goldSum(c.have, c.add), c.sum);
    EXPECT_EQ(log.contains("gold: "), c.have + c.add != c.sum);
  }
  Vars::gold = static_cast<std::int32_t>(kMost - 1);
  Vars::addGold(50);
  EXPECT_EQ(Vars::gold, kMost);
  // No fixture resets Vars here, so the test puts the gold back itself.
  Vars::gold = 0;
}

TEST_F(VarsTest, SaveClearWritesEveryFlagWithATrailingComma) {
  Vars::init();
  // Levels count from 1 and flags from 0, so level 1 is the first character of the text.
  Vars::saveClear(1);
  std::string text = prefs().getString("clears");
  ASSERT_EQ(text.size(), 993u * 2);
  EXPECT_EQ(text.substr(0, 6), "1,0,0,");
  EXPECT_EQ(text.back(), ',');
  Vars::saveClear(1);
  EXPECT_EQ(prefs().getString("clears"), text) << "clearing again rewrites the same text";

  Vars::reset();
  Vars::init();
  EXPECT_EQ(Vars::clearLevels[0], 1);
  EXPECT_EQ(std::count(Vars::clearLevels.begin(), Vars::clearLevels.end(), 1), 1);
}

TEST(Clears, MalformedAndShortTextsReadSafely) {
  engine::LogCapture log;
  struct Case {
    const char* text;
    std::vector<int> expect;  // first entries of a 4-picture run
  };
  // A flag counts only once its comma has been read: "1" gives nothing and "1,1" only the first.
  // Empty or unreadable entries read as 0 but keep their place, so "1,x,1," still sets the third.
  // Missing entries are 0 and surplus ones are dropped.
  const Case cases[] = {
      {"", {0, 0, 0, 0}},         {"1", {0, 0, 0, 0}},          {"1,1", {1, 0, 0, 0}},
      {"1,1,", {1, 1, 0, 0}},     {"0,1,0,", {0, 1, 0, 0}},     {"1,1,1,1,1,1,", {1, 1, 1, 1}},
      {"1,x,1,", {1, 0, 1, 0}},   {",1,", {0, 1, 0, 0}},        {"1,,1,", {1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    auto flags = Vars::parseClears(c.text, 4);
    EXPECT_EQ(std::vector<int>(flags.begin(), flags.end()), c.expect) << '"' << c.text << '"';
  }
  EXPECT_TRUE(log.contains("not a number"));
  EXPECT_EQ(Vars::clearsText({0, 1, 0}), "0,1,0,");
}

// Pictures are read through the resource folder; tests point it at PNGs they make.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vars::reset();
    dir = host.dataDir() / "assets";
    std::filesystem::create_directories(dir / "LEVEL");
    engine::Resources::setRoot(dir);
  }
  void TearDown() override {
    // The resource root outlives the fixture, so it is pointed back at the shipped assets for the
    // tests that follow.
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    Vars::reset();
  }
  // The number picks the file that loadImg(n) reads. A failed ASSERT leaves only this helper; the
  // calling test carries on.
  void writePicture(int n, const engine::Texture& t) {
    auto png = engine::encodePng(t);
    ASSERT_TRUE(png);
    std::ofstream(dir / "LEVEL" / (std::to_string(n) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  engine::HeadlessHost host;
  std::filesystem::path dir;
};

const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};

TEST_F(PictureTest, PaletteFollowsTheColumnScanFromTheBottomLeft) {
  engine::Texture t(2, 2);
  t.setPixel(0, 0, red);
  t.setPixel(0, 1, blue);
  t.setPixel(1, 0, blue);
  t.setPixel(1, 1, green);
  writePicture(3, t);
  Vars::loadImg(3);
  // Column 0 gives red, then blue; column 1 repeats blue and adds green. Four cells therefore make
  // three palette entries, in order of first sight.
  ASSERT_EQ(Vars::pickColor.size(), 3u);
  EXPECT_EQ(Vars::pickColor[0], red);
  EXPECT_EQ(Vars::pickColor[1], blue);
  EXPECT_EQ(Vars::pickColor[2], green);
  EXPECT_EQ(Vars::colors.at(1, 1), green);
  EXPECT_EQ(Vars::img->width(), 2);
}

TEST_F(PictureTest, HolesAlphaAndReloadsAreHandled) {
  engine::Texture t(3, 1);
  t.setPixel(0, 0, {0.5f, 0.5f, 0.5f, 0});   // a hole whatever its colour
  t.setPixel(1, 0, {1, 0, 0, 128 / 255.0f});  // red, half transparent
  t.setPixel(2, 0, red);
  writePicture(2, t);
  engine::Texture black(1, 1);
  black.setPixel(0, 0, {0, 0, 0, 1});
  writePicture(1, black);

  Vars::loadImg(2);
  ASSERT_EQ(Vars::pickColor.size(), 2u) << "same rgb, different alpha: two colours";
  EXPECT_EQ(Vars::colors.at(0, 0), engine::Color::clear());
  EXPECT_FLOAT_EQ(Vars::pickColor[0].a, 128 / 255.0f);

  // Loads over the previous picture without a reset, so loadImg itself has to empty the palette.
  Vars::loadImg(1);
  ASSERT_EQ(Vars::pickColor.size(), 1u) << "nothing of the last picture remains";
  EXPECT_EQ(Vars::pickColor[0], (engine::Color{0, 0, 0, 1})) << "opaque black is a cell";
}

TEST(ColorCompare, MatchLimitIsTheFloatBelowOneTenBillionth) {
  using game::colorsMatch;
  engine::Color a{0.5f, 0.5f, 0.5f, 1};
  EXPECT_TRUE(colorsMatch(a, a));
  EXPECT_FALSE(colorsMatch(a, {0.5f + 1 / 255.0f, 0.5f, 0.5f, 1}));
  // A channel difference d with d*d just below and just above the limit.
  float limit = std::bit_cast<float>(0x2EDBE6FEu);
  // The limit applies to the squared difference: 0.99 of the root squares to about 0.98 of the
  // limit, 1.01 to about 1.02. A single 8-bit step, 1/255, lies far above it, hence the mismatch
  // checked earlier.
  float below = std::sqrt(limit) * 0.99f, above = std::sqrt(limit) * 1.01f;
  EXPECT_TRUE(colorsMatch({0, 0, 0, 0}, {below, 0, 0, 0}));
  EXPECT_FALSE(colorsMatch({0, 0, 0, 0}, {above, 0, 0, 0}));
  EXPECT_FALSE(game::colorsEqual({0, 0, 0, 0}, {below, 0, 0, 0})) << "equality is exact";
  EXPECT_FALSE(game::Index(-1, 3).isCell());
}

}  // namespace
