#include "engine/io/data_folder.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/io/storage_fault.h"

namespace fs = std::filesystem;
using engine::DataFolder;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("tessera-df-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // Names in the folder other than the given ones (leftover temporaries show up here).
  static std::vector<std::string> extraEntries(const fs::path& root, std::vector<std::string> expected) {
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(root)) {
      const auto n = e.path().filename().string();
      if (std::find(expected.begin(), expected.end(), n) == expected.end()) extra.push_back(n);
    }
    return extra;
  }

  fs::path base_;
};

// Caps the size of files this process may write, as a full disk would. Unlike a read-only
// folder, this also stops root. SIGXFSZ is ignored so the write fails with EFBIG instead of
// killing the test.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old_;
    capped.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_{};
};

}  // namespace

TEST_F(DataFolderTest, CreatesAPrivateFolderButLeavesAnExistingOneAlone) {
  const auto fresh = base_ / "a" / "tessera";
  DataFolder folder(fresh);
  struct stat st{};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const auto existing = base_ / "mine";
  fs::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  DataFolder again(existing);
  ASSERT_EQ(::stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(DataFolderTest, ReplaceThenReadAndRemove) {
  DataFolder folder(base_ / "data");
  EXPECT_FALSE(folder.exists("3.PNG"));
  EXPECT_FALSE(folder.readAll("3.PNG"));

  std::vector<std::uint8_t> big(200000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  for (const auto& content : {big, bytesOf("short"), std::vector<std::uint8_t>{}, bytesOf("again")}) {
    ASSERT_TRUE(folder.replaceAtomically("3.PNG", content));
    EXPECT_TRUE(folder.exists("3.PNG"));
    EXPECT_EQ(folder.readAll("3.PNG"), content);
  }
  EXPECT_EQ(extraEntries(folder.root(), {"3.PNG"}), std::vector<std::string>{});
  struct stat st{};
  ASSERT_EQ(::stat((folder.root() / "3.PNG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_TRUE(folder.remove("3.PNG"));
  EXPECT_FALSE(folder.exists("3.PNG"));
  EXPECT_FALSE(folder.readAll("3.PNG"));
  EXPECT_TRUE(folder.remove("3.PNG"));  // already gone
}

TEST_F(DataFolderTest, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    std::string target;
    std::function<void(const fs::path& root)> arrange;
    std::function<bool(const DataFolder&, const std::string&)> replace;
    int err;
  } cases[] = {
      {"disk full", "1.PNG", [](const fs::path&) {},
       [](const DataFolder& f, const std::string& name) {
         FileSizeCap cap(1024);
         return f.replaceAtomically(name, std::vector<std::uint8_t>(64 * 1024, 0xEE));
       },
       EFBIG},
      // A directory holds the name: the rename fails after the temporary was fully written.
      {"name is a folder", "2.PNG",
       [](const fs::path& root) {
         fs::remove(root / "2.PNG");
         fs::create_directory(root / "2.PNG");
         std::ofstream(root / "2.PNG" / "inside") << "kept";
       },
       [](const DataFolder& f, const std::string& name) { return f.replaceAtomically(name, bytesOf("new")); },
       EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder folder(base_ / c.name);
    ASSERT_TRUE(folder.replaceAtomically(c.target, bytesOf("old picture")));
    // The arrangement may take the name over; what was there before must survive the failure.
    c.arrange(folder.root());
    const bool isFolder = fs::is_directory(folder.root() / c.target);

    engine::LogCapture log;
    EXPECT_FALSE(c.replace(folder, c.target));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(c.target), std::string::npos);
    EXPECT_TRUE(log.contains(std::strerror(c.err))) << log.lines()[0];
    if (isFolder) {
      EXPECT_EQ(fs::file_size(folder.root() / c.target / "inside"), 4u);
    } else {
      EXPECT_EQ(folder.readAll(c.target), bytesOf("old picture"));
    }
    EXPECT_EQ(extraEntries(folder.root(), {c.target}), std::vector<std::string>{});
  }
}

TEST_F(DataFolderTest, UnsafeNamesAreRefusedAndTouchNothing) {
  DataFolder folder(base_ / "data");
  fs::create_directories(base_ / "outside");
  const std::string names[] = {"", ".", "..", "../outside/x", "a/b", "/tmp/x", "sub\\x", std::string("a\0b", 3),
                               "./x"};
  for (const auto& name : names) {
    engine::LogCapture log;
    EXPECT_FALSE(DataFolder::isSafeName(name)) << name;
    EXPECT_FALSE(folder.exists(name)) << name;
    EXPECT_FALSE(folder.readAll(name)) << name;
    EXPECT_FALSE(folder.replaceAtomically(name, bytesOf("x"))) << name;
    EXPECT_FALSE(folder.remove(name)) << name;
    EXPECT_EQ(log.count("unsafe file name"), 4) << name;
  }
  EXPECT_TRUE(fs::is_empty(folder.root()));
  EXPECT_TRUE(fs::is_empty(base_ / "outside"));
  for (const char* ok : {"3.PNG", "prefs.sqlite3", "...", ".hidden", "a b"}) EXPECT_TRUE(DataFolder::isSafeName(ok)) << ok;
}

TEST_F(DataFolderTest, ReadingAFolderNameFailsWithALogLine) {
  DataFolder folder(base_ / "data");
  fs::create_directory(folder.root() / "dir");
  engine::LogCapture log;
  EXPECT_FALSE(folder.exists("dir"));
  EXPECT_FALSE(folder.readAll("dir"));
  EXPECT_FALSE(folder.remove("dir"));
  EXPECT_EQ(log.lines().size(), 2u);
}

// ---------------------------------------------------------------- faults and odd files

TEST_F(DataFolderTest, SizeIsCheckedBeforeAnythingIsRead) {
  DataFolder folder(base_);
  std::ofstream(base_ / "big.PNG");
  ASSERT_EQ(::truncate((base_ / "big.PNG").c_str(), 3LL << 30), 0);  // sparse: costs no disk
  ASSERT_TRUE(folder.replaceAtomically("small.PNG", bytesOf("0123456789")));
  struct Case {
    const char* name;
    std::size_t limit;
    DataFolder::ReadFailure why;
  } cases[] = {
      {"big.PNG", DataFolder::kMaxReadBytes, DataFolder::ReadFailure::TooLarge},
      {"big.PNG", 1u << 20, DataFolder::ReadFailure::TooLarge},
      {"small.PNG", 9, DataFolder::ReadFailure::TooLarge},
      {"small.PNG", 10, DataFolder::ReadFailure::None},
      {"absent.PNG", 10, DataFolder::ReadFailure::Absent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
    engine::LogCapture log;
    DataFolder::ReadFailure why{};
    const auto bytes = folder.readAll(c.name, c.limit, &why);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(bytes.has_value(), c.why == DataFolder::ReadFailure::None);
    EXPECT_EQ(log.count("it is not read"), c.why == DataFolder::ReadFailure::TooLarge ? 1 : 0);
  }
  EXPECT_EQ(fs::file_size(base_ / "big.PNG"), 3ull << 30);  // refused, never touched
}

TEST_F(DataFolderTest, StaleTemporariesOfEndedProcessesAreRemovedAtStartUp) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // an id of a process that has ended
  const std::string dead = std::to_string(child), me = std::to_string(::getpid());
  const std::vector<std::string> stale = {"." + std::string("5.PNG.tmp-") + dead + "-0",
                                          ".12.PNG.tmp-" + dead + "-17"};
  const std::vector<std::string> kept = {".5.PNG.tmp-" + me + "-3",  // this process may be writing it
                                         "5.PNG", ".notes", ".5.PNG.tmp-x-1", "5.PNG.tmp-" + dead + "-0"};
  for (const auto& n : stale) std::ofstream(base_ / n) << "half";
  for (const auto& n : kept) std::ofstream(base_ / n) << "keep";
  engine::LogCapture log;
  DataFolder folder(base_);
  for (const auto& n : stale) EXPECT_FALSE(fs::exists(base_ / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(base_ / n)) << n;
  EXPECT_TRUE(log.contains("removed 2 temporary file(s) left by an interrupted save"));
}

TEST_F(DataFolderTest, ATemporaryWhoseProcessIdWasReusedIsStaleToo) {
  // On a busy machine a killed game's process id soon belongs to another process; the start time
  // in the name tells them apart. The parent of this test is alive and did not start at tick 1.
  const std::string other = std::to_string(::getppid());
  const std::string reused = ".7.PNG.tmp-" + other + ".1-0";
  std::ofstream(base_ / reused) << "half";
  // The same pid with its real start time is a live writer: kept.
  std::ifstream stat("/proc/" + other + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // the 22nd field: when it started
  const std::string live = ".8.PNG.tmp-" + other + "." + field + "-0";
  std::ofstream(base_ / live) << "writing";
  // A save of this very process, named as replaceAtomically names it, is kept.
  DataFolder folder(base_);
  ASSERT_TRUE(folder.replaceAtomically("7.PNG", std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(base_ / reused));
  EXPECT_TRUE(fs::exists(base_ / live));
  std::string ours;
  for (const auto& e : fs::directory_iterator(base_))
    if (e.path().filename().string().rfind(".7.PNG.tmp-", 0) == 0) ours = e.path().filename().string();
  EXPECT_EQ(ours, "") << "the save's own temporary is renamed, not left";
  EXPECT_TRUE(fs::exists(base_ / "7.PNG"));
}

// A process made by fork (a forked import) names its temporaries with its own start, not with its
// parent's: another process that tidies the folder while it writes must take it for a live writer.
TEST_F(DataFolderTest, AForkedWritersTemporaryCarriesItsOwnStartAndIsKeptWhileItRuns) {
  (void)engine::temporaryName("first.PNG");  // the parent has named one already
  // The start time counts in ticks (1/100 s): the child must start at a later tick than this process.
  ::usleep(50'000);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string name = engine::temporaryName("9.PNG");
    std::ofstream(base_ / name) << "writing";
    (void)!::write(ready[1], name.data(), name.size());
    for (;;) ::pause();
  }
  char buf[256];
  const ssize_t n = ::read(ready[0], buf, sizeof buf);
  ASSERT_GT(n, 0);
  const std::string name(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(engine::removeStaleTemporaries(base_), 0);
  EXPECT_TRUE(fs::exists(base_ / name)) << name << " of the running child was taken for stale";
  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_EQ(engine::removeStaleTemporaries(base_), 1) << "stale once its writer has ended";
  EXPECT_FALSE(fs::exists(base_ / name));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(DataFolderTest, OneHolderAtATimeAndTheLockDiesWithItsProcess) {
  std::string why;
  {
    auto first = engine::DataFolderLock::acquire(base_, why);
    ASSERT_TRUE(first);
    EXPECT_FALSE(engine::DataFolderLock::acquire(base_, why));
    EXPECT_NE(why.find("already running"), std::string::npos) << why;
    EXPECT_NE(why.find("process " + std::to_string(::getpid())), std::string::npos) << why;
  }
  EXPECT_TRUE(engine::DataFolderLock::acquire(base_, why));  // let go with its holder

  // A holder killed outright: the kernel lets go of its lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string ignored;
    auto held = engine::DataFolderLock::acquire(base_, ignored);
    const char ok = held ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  EXPECT_FALSE(engine::DataFolderLock::acquire(base_, why));
  EXPECT_NE(why.find("process " + std::to_string(child)), std::string::npos) << why;
  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_TRUE(engine::DataFolderLock::acquire(base_, why));
  ::close(ready[0]);
  ::close(ready[1]);
}

// On a disk that refuses writes the old file stays whole, nothing is left behind, and the folder
// says why until a write goes through again.
TEST_F(DataFolderTest, RefusedWritesKeepTheOldFileAndSayWhy) {
  const struct {
    engine::StorageFault fault;
    const char* reason;
  } cases[] = {{engine::StorageFault::DiskFull, "the disk is full"},
               {engine::StorageFault::ReadOnly, "the data folder is read-only"},
               {engine::StorageFault::IoError, "the disk reports an error"}};
  DataFolder folder(base_);
  ASSERT_TRUE(folder.replaceAtomically("3.PNG", bytesOf("old")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    {
      engine::ScopedStorageFault fault(c.fault);
      EXPECT_FALSE(folder.replaceAtomically("3.PNG", bytesOf("new")));
      EXPECT_FALSE(folder.probeWrite());
      EXPECT_EQ(folder.problem(), c.reason);
    }
    EXPECT_EQ(folder.readAll("3.PNG"), bytesOf("old"));
    EXPECT_EQ(folder.heldWrite("3.PNG"), bytesOf("new"));  // nothing the run saved is lost
    EXPECT_TRUE(extraEntries(base_, {"3.PNG"}).empty());
    EXPECT_EQ(folder.problem(), c.reason);  // until a write succeeds
    EXPECT_TRUE(folder.probeWrite());
    EXPECT_EQ(folder.problem(), "");
    EXPECT_EQ(folder.readAll("3.PNG"), bytesOf("new"));
    EXPECT_FALSE(folder.heldWrite("3.PNG"));
    ASSERT_TRUE(folder.replaceAtomically("3.PNG", bytesOf("old")));
  }
  // A held write of a picture that is then restarted is dropped with the file.
  {
    engine::ScopedStorageFault fault(engine::StorageFault::DiskFull);
    EXPECT_FALSE(folder.replaceAtomically("3.PNG", bytesOf("new")));
  }
  EXPECT_TRUE(folder.remove("3.PNG"));
  EXPECT_FALSE(folder.heldWrite("3.PNG"));
  EXPECT_TRUE(folder.probeWrite());
  EXPECT_FALSE(folder.exists("3.PNG"));
}

// A file whose read failed (a disk error) may hold progress the run never saw: the next write
// sets it aside instead of replacing it.
TEST_F(DataFolderTest, AFileThatFailedToReadIsSetAsideBeforeItIsReplaced) {
  DataFolder folder(base_);
  ASSERT_TRUE(folder.replaceAtomically("4.PNG", bytesOf("painted")));
  {
    engine::ScopedStorageFault fault(engine::StorageFault::IoError);
    DataFolder::ReadFailure why{};
    EXPECT_FALSE(folder.readAll("4.PNG", 100, &why));
    EXPECT_EQ(why, DataFolder::ReadFailure::Error);
  }
  ASSERT_TRUE(folder.replaceAtomically("4.PNG", bytesOf("blank")));
  EXPECT_EQ(folder.readAll("4.PNG"), bytesOf("blank"));
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(base_))
    if (e.path().filename().string().starts_with("4.PNG.corrupt-")) aside.push_back(e.path().filename().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(folder.readAll(aside[0]), bytesOf("painted"));
  // Only once: a later save replaces its own file as usual.
  ASSERT_TRUE(folder.replaceAtomically("4.PNG", bytesOf("more")));
  EXPECT_EQ(extraEntries(base_, {"4.PNG", aside[0]}).size(), 0u);
}
