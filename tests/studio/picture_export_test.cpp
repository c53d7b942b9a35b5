#include "game/studio/picture_export.h"
#include "game/studio/export_runner.h"

#include <gif_lib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/gfx/png.h"
#include "engine/io/resources.h"
#include "engine/io/storage_fault.h"
#include "game/state/fill_log.h"
#include "game/state/picture.h"
#include "tests/studio/studio_fixture.h"
#include "support/scoped_env.h"

namespace game::testing {
namespace {

class ExportTest : public TempDirTest {
 protected:
  // Picture 16 of the shipped set, finished, painted in reading order.
  void SetUp() override {
    TempDirTest::SetUp();
    auto t = engine::loadPngFile(std::filesystem::path(TESSERA_ASSETS_DIR) / "LEVEL" / "16.png");
    ASSERT_TRUE(t);
    picture_ = *t;
    // The empty second argument means no recorded fills, so the order falls back to reading order.
    order_ = timelapseOrder(scanPicture(picture_).colors, {});
  }
  engine::Texture picture_;
  std::vector<Index> order_;
};

// Returns what the command prints to standard output, or an empty string if it could not be
// started. Lines longer than the buffer arrive in pieces and are joined again.
std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

TEST_F(ExportTest, PngIsTheFinishedPictureWithEveryCellAnEvenSquare) {
  const auto r = studio::exportPicture(16, picture_, order_, dir_ / "out");
  ASSERT_TRUE(r.ok) << r.error;
  const auto png = engine::loadPngFile(r.png);
  ASSERT_TRUE(png);
  const int cell = studio::exportCellSize(picture_.width(), picture_.height());
  ASSERT_GE(cell, 16);
  ASSERT_EQ(png->width(), picture_.width() * cell);
  ASSERT_EQ(png->height(), picture_.height() * cell);
  for (int y = 0; y < picture_.height(); ++y)
    for (int x = 0; x < picture_.width(); ++x) {
      const engine::Color want = picture_.getPixel(x, y);
      // Both corners of the square: no grid line, no blending with the neighbour.
      for (auto [dx, dy] : {std::pair{0, 0}, std::pair{cell - 1, cell - 1}}) {
        const engine::Color got = png->getPixel(x * cell + dx, y * cell + dy);
        ASSERT_EQ(got.a, want.a > 0 ? 1.f : 0.f) << x << "," << y;
        if (want.a > 0) { ASSERT_EQ(got, want) << x << "," << y; }
      }
    }
  // No temporary left beside the files.
  for (const auto& f : std::filesystem::directory_iterator(dir_ / "out"))
    EXPECT_NE(f.path().filename().string().front(), '.') << f.path();
}

TEST_F(ExportTest, AnimationStartsEmptyEndsFinishedAndLoops) {
  std::atomic<float> progress{0};
  std::string error;
  const auto gifPath = dir_ / "t.gif";
  ASSERT_TRUE(studio::writeTimelapseGif(gifPath, picture_, order_, &progress, error)) << error;
  EXPECT_EQ(progress.load(), 1.f);
  int err = 0;
  GifFileType* gif = DGifOpenFileName(gifPath.c_str(), &err);
  ASSERT_TRUE(gif);
  // Decodes all frames into SavedImages, which the lookups below index directly.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  const int cell = studio::animationCellSize(picture_.width(), picture_.height());
  EXPECT_EQ(gif->SWidth, picture_.width() * cell);
  EXPECT_EQ(gif->SHeight, picture_.height() * cell);
  ASSERT_EQ(gif->ImageCount, studio::animationFrameCount(order_.size()));
  auto colourAt = [&](int frame, int x, int y) {  // cell (x, y), y from the bottom
    const auto& im = gif->SavedImages[frame];
    // GIF rows run from the top while cells count from the bottom, so the row is flipped. With a
    // height of 40 and a cell of 4, cell row 0 reads pixel row 39 and cell row 1 reads 35.
    // Stepping by SWidth relies on each frame covering the full canvas.
    const int idx = im.RasterBits[(gif->SHeight - 1 - y * cell) * gif->SWidth + x * cell];
    const GifColorType c = gif->SColorMap->Colors[idx];
    return std::tuple{idx, c.Red, c.Green, c.Blue};
  };
  // The first cell painted is the telling one: still empty in frame 0, and in its final colour by
  // the last frame.
  const Index first = order_.front();
  const engine::Color want = picture_.getPixel(first.x, first.y);
  auto [idx0, r0, g0, b0] = colourAt(0, first.x, first.y);
  EXPECT_EQ(idx0, 1) << "the first frame shows the empty board";
  auto [idx1, r1, g1, b1] = colourAt(gif->ImageCount - 1, first.x, first.y);
  // Adding 0.5 before the cut to int rounds to the nearest level: 0.5 * 255 is 127.5 and becomes
  // 128.
  EXPECT_EQ(r1, static_cast<int>(want.r * 255 + 0.5f));
  EXPECT_EQ(g1, static_cast<int>(want.g * 255 + 0.5f));
  EXPECT_EQ(b1, static_cast<int>(want.b * 255 + 0.5f));
  DGifCloseFile(gif, &err);

  // Another program reads both files with the sizes and frame count they should have.
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  // Reached only with ImageMagick present; the giflib checks above have already run by then.
  const auto r = studio::exportPicture(16, picture_, order_, dir_ / "out");
  ASSERT_TRUE(r.ok) << r.error;
  const int big = studio::exportCellSize(picture_.width(), picture_.height());
  EXPECT_EQ(run("identify -format '%w %h\\n' '" + r.png.string() + "'"),
            std::to_string(picture_.width() * big) + " " + std::to_string(picture_.height() * big) + "\n");
  // identify prints one line per frame, so the line count is the frame count.
  const std::string frames = run("identify -format '%w\\n' '" + r.gif.string() + "' | wc -l");
  EXPECT_EQ(std::stoi(frames), studio::animationFrameCount(order_.size()));
}

TEST_F(ExportTest, RunsOffTheCallingThreadAndReportsWhereItWrote) {
  // The result is read only after done() turns true, because until then the worker may still be
  // writing it.
  studio::ExportJob job(16, picture_, order_, dir_ / "job");
  while (!job.done()) std::this_thread::yield();
  ASSERT_TRUE(job.result().ok) << job.result().error;
  EXPECT_EQ(job.progress(), 1.f);
  EXPECT_EQ(job.result().png, dir_ / "job" / "tessera-16.png");
  EXPECT_TRUE(std::filesystem::exists(job.result().gif));

  // An unwritable destination is an error the player can read, not a crash.
  std::ofstream(dir_ / "file") << "x";
  // The parent is a regular file, so the folder cannot be created whatever rights the test runs
  // with.
  const auto bad = studio::exportPicture(16, picture_, order_, dir_ / "file" / "sub");
  EXPECT_FALSE(bad.ok);
  EXPECT_FALSE(bad.error.empty());
}

TEST_F(ExportTest, ExportsAre0644LeaveNoTemporariesAndAFullDiskSaysWhy) {
  // The error code keeps a missing folder from throwing; it simply yields an empty list. That
  // matters for the refused export, which may never get as far as creating its folder.
  const auto temporaries = [](const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(e.path().filename().string());
    return found;
  };
  // What an export killed half-way leaves: a temporary of a process that is gone.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  // _exit ends the child without running the test program's exit handlers. The parent then waits
  // for it, since an unreaped child would still hold its process number and look alive.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const auto out = dir_ / "out";
  std::filesystem::create_directories(out);
  // The name carries the dead process's number, which marks the file as abandoned; the next export
  // into this folder has to remove it.
  std::ofstream(out / (".tessera-16.gif.tmp-" + std::to_string(gone) + ".1234-0")) << "half a gif";

  const auto r = studio::exportPicture(16, picture_, order_, out);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(temporaries(out), std::vector<std::string>{});
  for (const auto& file : {r.png, r.gif}) {
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    // The mask drops the file type and keeps the permission and special bits, so the match with
    // 0644 is exact.
    EXPECT_EQ(st.st_mode & 07777, 0644u) << file;
  }

  // A disk that refuses the files: the player reads why, and nothing is left behind.
  const auto full = dir_ / "full";
  // In force until the end of the test, so the export that must succeed comes before it.
  engine::ScopedStorageFault refused(engine::StorageFault::DiskFull);
  const auto f = studio::exportPicture(16, picture_, order_, full);
  EXPECT_FALSE(f.ok);
  EXPECT_NE(f.error.find("the disk is full"), std::string::npos) << f.error;
  EXPECT_EQ(temporaries(full), std::vector<std::string>{});
}

// A folder that cannot take the files is named as the reason, with the system's own words; a file
// where the folder should be is said to be no folder.
TEST_F(ExportTest, AFolderThatCannotTakeTheExportIsNamedWithTheRealReason) {
  const auto file = dir_ / "a-file";
  std::ofstream(file) << "x";
  const auto readOnly = dir_ / "read-only";
  std::filesystem::create_directories(readOnly);
  ::chmod(readOnly.c_str(), 0555);
  struct Case {
    std::filesystem::path folder;
    std::string said;
  };
  std::vector<Case> cases = {
      // A folder of the kernel's that takes no new files.
      {"/proc/self", "the folder /proc/self cannot be written (No such file or directory)"},
      {file, file.string() + " is not a folder"},
      {file / "sub", "the folder " + (file / "sub").string() + " cannot be made (Not a directory)"},
  };
  if (::geteuid() != 0) cases.push_back({readOnly, "the folder " + readOnly.string() + " cannot be written (no permission)"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    const auto r = studio::exportPicture(16, picture_, order_, c.folder);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("disk"), std::string::npos) << r.error;
  }
  ::chmod(readOnly.c_str(), 0755);
}

TEST_F(ExportTest, FolderFollowsTheDesktopPicturesFolder) {
  const auto home = dir_ / "home";
  std::filesystem::create_directories(home / ".config");
  std::filesystem::create_directories(home / "Bilder");
  const testsupport::ScopedEnv env{{"HOME", home.string()}, {"XDG_CONFIG_HOME", std::nullopt}};
  // No user-dirs file: the XDG default, ~/Pictures, made by the export.
  EXPECT_EQ(studio::defaultExportFolder(), home / "Pictures" / "Tessera");
  const auto made = studio::exportPicture(16, picture_, order_, studio::defaultExportFolder());
  EXPECT_TRUE(made.ok) << made.error;
  EXPECT_EQ(made.png.parent_path(), home / "Pictures" / "Tessera");
  EXPECT_TRUE(std::filesystem::exists(made.png));
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(studio::defaultExportFolder(), home / "Bilder" / "Tessera");
}

// The result line names a long folder by its start and its own name, shortened in the middle on
// whole characters, so the panels show it at full size; a short one is left whole.
TEST(ExportResultLine, ALongFolderIsShortenedInItsMiddle) {
  struct Case {
    std::string folder;
    bool shortened;
  };
  const std::string longAscii = "/home/someone/a/very/deeply/nested/folder/of/pictures/Tessera";
  const std::string longKorean = "/home/사용자/사진/아주/깊이/들어간/폴더/그림/모음/또/하나/Tessera";
  for (const Case& c : {Case{"/home/me/Pictures/Tessera", false}, Case{longAscii, true}, Case{longKorean, true}}) {
    SCOPED_TRACE(c.folder);
    studio::ExportResult r;
    r.ok = true;
    r.png = std::filesystem::path(c.folder) / "1.png";
    const std::string line = studio::exportResultLine(r);
    const std::string folder = line.substr(line.find('/'));
    if (!c.shortened) {
      EXPECT_EQ(folder, c.folder);
      continue;
    }
    EXPECT_NE(folder.find("…"), std::string::npos);
    int chars = 0;
    for (unsigned char ch : folder) chars += (ch & 0xC0) != 0x80;
    EXPECT_LE(chars, 36);
    EXPECT_EQ(folder.substr(0, 6), c.folder.substr(0, 6)) << "its start";
    EXPECT_EQ(folder.substr(folder.size() - 8), "/Tessera") << "its own name";
    // Whole characters: no code point cut at either side of the ellipsis.
    const std::size_t e = folder.find("…");
    EXPECT_NE(static_cast<unsigned char>(folder[e + 3]) & 0xC0, 0x80);
    EXPECT_TRUE(c.folder.starts_with(folder.substr(0, e)));
    EXPECT_TRUE(c.folder.ends_with(folder.substr(e + 3)));
  }
}

}  // namespace
}  // namespace game::testing
