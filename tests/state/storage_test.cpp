// Saved progress against storage faults and hostile files, where the player meets them: the real
// title and game screens on the headless host, a real store and real files in the data folder.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../play/level_fixture.h"
#include "../title/title_fixture.h"
#include "engine/gfx/renderer.h"
#include "engine/io/storage_fault.h"
#include "game/state/saved_painting.h"
#include "game/state/storage_notice.h"
#include "support/small_disk.h"
#include "support/ui_rect.h"
#include "engine/io/player_data.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
  return out;
}

game::StorageNotice* noticeOf(engine::Engine& e) {
  engine::GameObject* o = e.find(game::StorageNotice::kObjectName);
  return o ? o->getComponent<game::StorageNotice>() : nullptr;
}

std::string noticeText(engine::Engine& e) {
  auto* n = noticeOf(e);
  return n ? n->shownText() : "<no notice>";
}

// Sets or clears the immutable flag (root ignores file modes, not this flag).
bool setImmutable(const fs::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// Makes a file or folder refuse changes for real: by its mode for an ordinary user, by the
// immutable flag for root. False where neither works (the test then skips).
bool makeReadOnly(const fs::path& p, bool on) {
  if (::geteuid() != 0) {
    const bool dir = fs::is_directory(p);
    fs::permissions(p, on ? (dir ? fs::perms(0555) : fs::perms(0444)) : (dir ? fs::perms(0700) : fs::perms(0600)));
    return true;
  }
  return setImmutable(p, on);
}

class StorageTitleTest : public title_test::TitleTest {};

}  // namespace

// The title screen reads every saved painting while it builds its list. A sparse 40 GB file
// where a painting belongs used to throw from inside that routine and leave the list spinning;
// now it is refused by its size, set aside, and the list is built whole.
TEST_F(StorageTitleTest, AHugeSavedPaintingIsSetAsideAndTheListIsBuiltWhole) {
  savePainting(2, title_test::picture(sizes_[1]));
  {
    std::ofstream(data().root() / "3.PNG");
    ASSERT_EQ(::truncate((data().root() / "3.PNG").c_str(), 40LL << 30), 0);
  }
  engine::LogCapture log;
  game::StageManager& m = openTitle(3);
  for (std::size_t i = 0; i < m.btnObj.size(); ++i) EXPECT_TRUE(m.btnObj[i].get()) << "button " << i + 1;
  ASSERT_TRUE(m.tapBtn1.get());
  EXPECT_TRUE(m.tapBtn1->gameObject().activeSelf());
  EXPECT_FALSE(log.contains("routine failed"));
  EXPECT_TRUE(log.contains("saved painting 3.PNG is larger than a painting of its 61x60"));
  EXPECT_FALSE(fs::exists(data().root() / "3.PNG"));
  const auto aside = namesStartingWith(data().root(), "3.PNG.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(fs::file_size(data().root() / aside[0]), 40ull << 30);
  fs::remove(data().root() / aside[0]);
  // The healthy painting beside it still shows.
  EXPECT_TRUE(fs::exists(data().root() / "2.PNG"));
}

TEST(SavedPaintingTest, SizeLimitFollowsThePicture) {
  // Any real encoding of a picture fits; a file past the limit cannot be a painting of it.
  for (auto [w, h] : {std::pair{1, 1}, {43, 44}, {100, 100}, {4096, 1}}) {
    engine::Texture noisy(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        noisy.setPixel(x, y, {((x * 7919 + y * 104729) % 251) / 255.f, ((x * 31 + y * 17) % 253) / 255.f,
                              ((x ^ y) % 255) / 255.f, ((x + y) % 2) ? 1.f : 0.5f});
    auto bytes = engine::encodePng(noisy);
    ASSERT_TRUE(bytes);
    EXPECT_LE(bytes->size(), game::maxSavedPaintingBytes(w, h)) << w << "x" << h;
  }
  EXPECT_LT(game::maxSavedPaintingBytes(100, 100), 100u * 1024);
  EXPECT_EQ(game::maxSavedPaintingBytes(0, 5), 0u);
  EXPECT_EQ(game::savedPaintingName(12), "12.PNG");
  EXPECT_EQ(game::savedPaintingName(0), "");
  EXPECT_EQ(game::savedPaintingName(994), "");
}

// The progress the player had stays visible and intact, and the screen says that new progress
// is not being saved and why; once the disk heals, saving resumes without a restart.
TEST_F(StorageTitleTest, ProgressOnAFaultyDiskIsShownKeptAndSaidSo) {
  struct Case {
    const char* name;
    engine::StorageFault fault;  // acted out by the seam, or None for a real condition
    const char* realCondition;   // "store is a folder", "store is read-only", "folder is read-only"
    const char* says;
    bool resumes;                // writes reach the store again once the fault is gone
  } cases[] = {
      {"full disk", engine::StorageFault::DiskFull, "", "The disk is full.\nThe game keeps trying.", true},
      {"read-only disk", engine::StorageFault::ReadOnly, "", "read-only.", true},
      {"store is read-only", engine::StorageFault::None, "store is read-only", "read-only.", true},
      {"data folder is read-only", engine::StorageFault::None, "folder is read-only", "read-only.", true},
      {"store is a folder", engine::StorageFault::None, "store is a folder", "The save file is a folder.\nNothing is saved until the game restarts.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path store = data().root() / "prefs.sqlite3";
    prefs().setInt("gold", 300);
    prefs().setInt("firstPlayCheck", 2);
    storeCleared({1});
    newRun();
    const std::string condition = c.realCondition;
    std::optional<engine::ScopedStorageFault> fault;
    if (c.fault != engine::StorageFault::None) fault.emplace(c.fault);
    fs::path readOnly;
    if (condition == "store is a folder") {
      host.restart();  // let go of the file first
      fs::remove(store);
      fs::create_directories(store / "inside");
    } else if (!condition.empty()) {
      readOnly = condition == "store is read-only" ? store : data().root();
      if (!makeReadOnly(readOnly, true)) GTEST_SKIP() << "no way to make a file read-only here";
    }
    newRun();
    game::StageManager& m = openTitle(2);
    const bool storeReadable = condition != "store is a folder";
    if (storeReadable) {
      EXPECT_EQ(m.goldTxt->text(), "300");
      EXPECT_EQ(game::Vars::clearLevels[0], 1);
    }
    EXPECT_NE(noticeText(host.engine()).find(c.says), std::string::npos) << noticeText(host.engine());
    EXPECT_NE(noticeText(host.engine()).find("Progress cannot be saved"), std::string::npos);

    // A change made meanwhile is refused by the disk but kept for the run.
    prefs().setInt("gold", 320);
    fault.reset();
    if (!readOnly.empty()) makeReadOnly(readOnly, false);
    host.advance(game::StorageNotice::kCheckSeconds * 2);
    if (c.resumes) {
      EXPECT_EQ(noticeText(host.engine()), "");
      // Nothing wrong, nothing scheduled: an idle game is not woken to look again.
      EXPECT_FALSE(noticeOf(host.engine())->isInvoking("check"));
      newRun();
      EXPECT_EQ(prefs().getInt("gold"), 320);
      EXPECT_EQ(game::Vars::parseClears(prefs().getString("clears"), 25)[0], 1);
    } else {
      EXPECT_NE(noticeText(host.engine()), "");
      EXPECT_TRUE(fs::is_directory(store / "inside"));
      host.restart();
      fs::remove_all(store);
      newRun();
    }
    EXPECT_TRUE(namesStartingWith(data().root(), "prefs.sqlite3.corrupt-").empty());
  }
}

// The same on a real disk: a small memory file system that fills up. It needs the right to mount
// one in a private mount namespace, and skips without it.
TEST_F(StorageTitleTest, ARealFullDiskKeepsTheProgress) {
  const fs::path root = data().root();
  host.restart();
  fs::remove_all(root);
  fs::create_directories(root);
  testsupport::SmallDisk disk;
  if (std::string why; !disk.mount(root, "512k", why)) GTEST_SKIP() << why;

  newRun();
  prefs().setInt("gold", 300);
  prefs().setInt("firstPlayCheck", 2);
  savePainting(2, title_test::picture(sizes_[1]));
  host.restart();
  {
    // Fill every free block.
    std::ofstream filler(root / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
  }
  newRun();
  game::StageManager& m = openTitle(2);
  EXPECT_EQ(m.goldTxt->text(), "300");
  EXPECT_NE(noticeText(host.engine()).find("The disk is full."), std::string::npos) << noticeText(host.engine());
  EXPECT_TRUE(namesStartingWith(root, "prefs.sqlite3.corrupt-").empty());
  fs::remove(root / "filler");
  prefs().setInt("gold", 310);
  host.advance(game::StorageNotice::kCheckSeconds * 2);
  EXPECT_EQ(noticeText(host.engine()), "");

  newRun();
  EXPECT_EQ(prefs().getInt("gold"), 310);
  EXPECT_TRUE(fs::exists(root / "2.PNG"));
}

// The strip is drawn over the title screen, where the player looks.
TEST_F(StorageTitleTest, TheNoticeIsOnScreen) {
  engine::ScopedStorageFault fault(engine::StorageFault::DiskFull);
  newRun();
  openTitle(1);
  auto renderer = engine::Renderer::createHeadless();
  ASSERT_TRUE(renderer);
  renderer->render(host.engine());
  const fs::path shot = data().root() / "shot.png";
  ASSERT_TRUE(renderer->screenshot(shot));
  auto image = engine::loadPngFile(shot);
  ASSERT_TRUE(image);
  // Textures keep the bottom row first: the strip is across the top rows.
  const engine::Color top = image->getPixel(20, image->height() - 80);
  EXPECT_GT(top.r, 0.4f);
  EXPECT_LT(top.g, 0.25f);
  EXPECT_LT(top.b, 0.25f);
}

// The strip's rectangle on screen, in UI units.
testsupport::Rect noticeStrip(engine::Engine& e) {
  engine::GameObject* strip = e.find(game::StorageNotice::kObjectName)->findChild("strip");
  return testsupport::rectOf(*strip->getComponent<engine::Sprite>());
}

// The notice keeps the title's corner controls clear, as a banner does, and they come back when
// it goes.
TEST_F(StorageTitleTest, TheNoticeLeavesTheCornerControlsRoom) {
  newRun();
  openTitle(1);
  const float before = manager().sndImg->transform().localPosition.get().y;
  {
    engine::ScopedStorageFault fault(engine::StorageFault::DiskFull);
    newRun();
    openTitle(1);
    ASSERT_NE(noticeText(host.engine()), "");
    host.frame();
    game::StageManager& sm = manager();
    const testsupport::Rect strip = noticeStrip(host.engine());
    for (engine::Widget* w : {static_cast<engine::Widget*>(sm.sndImg.get()), static_cast<engine::Widget*>(sm.howtoBtn.get()),
                              static_cast<engine::Widget*>(sm.moreBtn.get())}) {
      SCOPED_TRACE(w->gameObject().name);
      EXPECT_FALSE(testsupport::rectOf(*w).overlaps(strip));
    }
  }
  host.advance(game::StorageNotice::kCheckSeconds * 2);
  host.frame();
  EXPECT_EQ(noticeText(host.engine()), "");
  EXPECT_FLOAT_EQ(manager().sndImg->transform().localPosition.get().y, before) << "back in place";
}

namespace game::testing {

// The game screen's pause button, gold and shop button stay usable under the notice: clear of
// its strip, on screen, and a click on the pause button pauses.
TEST_F(LevelTest, TheNoticeLeavesTheTopControlsRoom) {
  writePicture(1, solid(3, 3));
  engine::ScopedStorageFault fault(engine::StorageFault::DiskFull);
  LevelManager& m = open(1);
  host_->advance(StorageNotice::kCheckSeconds * 2);
  ASSERT_NE(noticeText(host_->engine()), "");
  host_->frame();
  const testsupport::Rect strip = noticeStrip(host_->engine());
  engine::GameObject* ui = m.uiPanel.get();
  for (const char* name : {"pauseBtn", "goldIcon", "goldTxt", "shopBtn"}) {
    SCOPED_TRACE(name);
    const testsupport::Rect r = testsupport::rectOf(*ui->findChild(name)->getComponent<engine::Widget>());
    EXPECT_FALSE(r.overlaps(strip));
    EXPECT_GT(r.b, -640);
  }
  const testsupport::Rect pause = testsupport::rectOf(*ui->findChild("pauseBtn")->getComponent<engine::Widget>());
  tap(screenOf({(pause.l + pause.r) / 2, (pause.b + pause.t) / 2}));
  EXPECT_TRUE(m.flow.isPause);
}

// An unreadable saved painting is set aside before the next save writes a new one in its place.
TEST_F(LevelTest, AnUnreadableSavedPaintingIsSetAsideBeforeANewOneIsSaved) {
  writePicture(1, solid(3, 3));
  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  ASSERT_TRUE(engine::dataFolder(host_->engine()).replaceAtomically("1.PNG", junk));
  open(1);
  selectColour(0);
  tapCell(1, 1);
  ASSERT_TRUE(cell(1, 1)->correct);
  lm().home();
  host_->frame();
  const fs::path root = engine::dataFolder(host_->engine()).root();
  const auto aside = namesStartingWith(root, "1.PNG.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream in(root / aside[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a png");
  auto saved = readSaved(1);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->getPixel(1, 1).a, 1.f);
}

// Painting on a full disk: the save on the way home is refused, yet the painting is back when the
// picture is opened again, and it reaches the disk by itself once there is room.
TEST_F(LevelTest, PaintingSavedOnAFullDiskIsKeptAndWrittenLater) {
  writePicture(1, solid(3, 3));
  open(1);
  selectColour(0);
  tapCell(2, 1);
  {
    engine::ScopedStorageFault fault(engine::StorageFault::DiskFull);
    lm().home();
    host_->frame();
    EXPECT_FALSE(readSaved(1));
    open(1);
    EXPECT_TRUE(cell(2, 1)->correct);
    EXPECT_NE(noticeText(host_->engine()).find("The disk is full."), std::string::npos);
  }
  host_->advance(StorageNotice::kCheckSeconds * 2);
  EXPECT_EQ(noticeText(host_->engine()), "");
  auto saved = readSaved(1);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->getPixel(2, 1).a, 1.f);
  EXPECT_EQ(saved->getPixel(0, 0).a, 0.f);
}

}  // namespace game::testing
