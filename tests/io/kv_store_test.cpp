/*
 * Checks a SQLite store of integers and texts, from plain reads and writes to damaged, foreign and
 * unwritable files. A test prepares the file or the disk, opens the store and judges it by what
 * the getters return, what problem() and the log say, and which files lie in the folder. Where the
 * file itself matters, the store is closed and opened again, because a refused write can still be
 * read from the run's memory. Unreadable or foreign files are expected under a new name beside a
 * fresh store, while disk faults must leave the file in place.
 */
#include "engine/io/kv_store.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "support/small_disk.h"
#include "engine/io/storage_fault.h"

namespace fs = std::filesystem;
using engine::KeyValueStore;

namespace {

// SetUp makes the folder but opens no store, so a test can first put a file, a folder or a foreign
// database at path_.
class KeyValueStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tessera-kv-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "prefs.sqlite3";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lists what the store has set aside, found by its name prefix. The list is sorted because a
  // directory is read in no fixed order; callers rely on the main file coming before its "-wal".
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  fs::path path_;
};

}  // namespace

TEST_F(KeyValueStoreTest, AbsentKeysReadZeroAndEmpty) {
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  EXPECT_EQ(kv->getInt("nope"), 0);
  EXPECT_EQ(kv->getString("nope"), "");
  EXPECT_FALSE(kv->hasKey("nope"));
  // Deleting an absent key counts as success: the key is gone either way.
  EXPECT_TRUE(kv->deleteKey("nope"));
}

TEST_F(KeyValueStoreTest, ValuesSurviveCloseAndReopen) {
  {
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    EXPECT_TRUE(kv->setInt("gold", 150));
    // Both ends of the 32-bit range must come back unchanged.
    EXPECT_TRUE(kv->setInt("min", INT32_MIN));
    EXPECT_TRUE(kv->setInt("max", INT32_MAX));
    EXPECT_TRUE(kv->setString("clears", "12"));
    EXPECT_TRUE(kv->setString("utf8", "서버 ✓"));
    // The length is passed explicitly, because a plain literal would end at the NUL. All three
    // bytes must survive, so the store may not treat the text as a C string.
    EXPECT_TRUE(kv->setString("nul", std::string("a\0b", 3)));
    EXPECT_TRUE(kv->setInt("gone", 5));
    EXPECT_TRUE(kv->deleteKey("gone"));
  }
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  EXPECT_EQ(kv->getInt("gold"), 150);
  EXPECT_EQ(kv->getInt("min"), INT32_MIN);
  EXPECT_EQ(kv->getInt("max"), INT32_MAX);
  EXPECT_EQ(kv->getString("clears"), "12");
  EXPECT_EQ(kv->getString("utf8"), "서버 ✓");
  EXPECT_EQ(kv->getString("nul"), std::string("a\0b", 3));
  EXPECT_FALSE(kv->hasKey("gone"));
  EXPECT_EQ(kv->getInt("gone"), 0);
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(KeyValueStoreTest, TheStoreIsPrivateToItsOwner) {
  // With this umask a file made with default modes would be readable by others, so the private
  // mode has to come from the store and not from the tester's environment.
  const mode_t old = ::umask(022);
  auto kv = KeyValueStore::open(path_);
  ::umask(old);
  ASSERT_TRUE(kv);
  ASSERT_TRUE(kv->setInt("gold", 1));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st{};
    // SQLite's side files need not exist at this moment, and a missing one is skipped. Those
    // present may grant nothing to group or others, which is what the 077 mask tests.
    if (::stat((path_.string() + suffix).c_str(), &st) != 0) continue;
    EXPECT_EQ(st.st_mode & 077, 0u) << suffix;
  }
}

TEST_F(KeyValueStoreTest, IntAndTextUnderOneKeyAreSeparate) {
  auto kv = KeyValueStore::openInMemory();
  ASSERT_TRUE(kv);
  kv->setInt("k", 7);
  // The key exists, but its text was never set and reads as empty. Setting one kind of value must
  // leave the other alone, and deleteKey later drops both at once.
  EXPECT_EQ(kv->getString("k"), "");
  EXPECT_TRUE(kv->hasKey("k"));
  kv->setString("k", "seven");
  kv->setInt("k", 8);
  EXPECT_EQ(kv->getInt("k"), 8);
  EXPECT_EQ(kv->getString("k"), "seven");
  kv->setString("only text", "t");
  EXPECT_EQ(kv->getInt("only text"), 0);
  EXPECT_TRUE(kv->deleteKey("k"));
  EXPECT_FALSE(kv->hasKey("k"));
  EXPECT_EQ(kv->getString("k"), "");
  EXPECT_EQ(kv->getString("only text"), "t");
}

TEST_F(KeyValueStoreTest, KeysAndTextsAreStoredLiterally) {
  // Keys that would break or change a statement if pasted into SQL, wildcards that a pattern match
  // would expand, a line break, and the empty string, which is a valid key too.
  const std::string tricky[] = {"it's",
                                "\"quoted\"",
                                "x'); DROP TABLE kv; --",
                                "' OR '1'='1",
                                "%_*?",
                                "",
                                "a\nb"};
  {
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    int i = 1;
    // Text and integer go under the same key, and the numbers count up from 1, so two keys mixed
    // up would show as a wrong value.
    for (const auto& t : tricky) {
      EXPECT_TRUE(kv->setString(t, t + "!")) << t;
      EXPECT_TRUE(kv->setInt(t, i++)) << t;
    }
  }
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  int i = 1;
  for (const auto& t : tricky) {
    EXPECT_EQ(kv->getString(t), t + "!") << t;
    EXPECT_EQ(kv->getInt(t), i++) << t;
  }
  EXPECT_FALSE(kv->hasKey("x"));  // no pattern matching: "%_*?" does not match other keys
}

TEST_F(KeyValueStoreTest, ManyWritesThenReopen) {
  {
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(kv->setInt("flag" + std::to_string(i), i * 3 - 500));
    // Overwrites the even keys only: flag4 goes from 4 * 3 - 500 = -488 to -4, while flag5 keeps
    // -485.
    for (int i = 0; i < 1000; i += 2) ASSERT_TRUE(kv->setInt("flag" + std::to_string(i), -i));
  }
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(kv->getInt("flag" + std::to_string(i)), i % 2 == 0 ? -i : i * 3 - 500) << i;
  }
}

TEST_F(KeyValueStoreTest, CommittedWritesSurviveAKilledProcess) {
  // The child writes and is killed without closing anything; each returned write must be there.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto kv = KeyValueStore::open(path_);
    // The child leaves through _exit, so it never runs the rest of the test program. The code
    // tells the step that failed: 3 for the open, 4 for an integer, 5 for the text.
    if (!kv) ::_exit(3);
    for (int i = 0; i < 200; ++i) {
      if (!kv->setInt("k" + std::to_string(i), i)) ::_exit(4);
    }
    if (!kv->setString("last", "written")) ::_exit(5);
    ::kill(::getpid(), SIGKILL);
    ::_exit(6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Ending by signal proves the child got through its writes and died without closing the store. A
  // normal exit means a step failed, and its code is printed.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(kv->getInt("k" + std::to_string(i)), i);
  EXPECT_EQ(kv->getString("last"), "written");
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(KeyValueStoreTest, UnreadableFilesAreMovedAsideAndAFreshStoreStarts) {
  std::string garbage;
  // A fixed byte pattern keeps the case repeatable. It begins 7, 138, which is not how a SQLite
  // file begins.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  // A real store whose table pages were overwritten: it opens as SQLite but fails the check.
  std::string damaged;
  {
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    // Enough rows to spread the table over several pages, so there is something to damage beyond
    // the first.
    for (int i = 0; i < 2000; ++i) kv->setString("key" + std::to_string(i), std::string(40, 'v'));
  }
  // Read after the block has closed the store, so the rows are in the main file and not waiting in
  // a log.
  damaged = readFile(path_);
  ASSERT_GT(damaged.size(), 4096u * 4);
  // Overwrites bytes 8292 to 12287. The start of the file, with SQLite's header, stays intact, so
  // the damage shows only when the contents are checked.
  for (std::size_t i = 4096 * 2 + 100; i < 4096 * 3; ++i) damaged[i] = static_cast<char>(0xA5);
  fs::remove(path_);

  struct Case {
    const char* name;
    std::string bytes;
    bool withWal;
  } cases[] = {{"garbage", garbage, false},
               {"garbage with a stale log", garbage, true},
               {"text file", "clears=3\n", false},
               {"damaged pages", damaged, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files set aside in the round before must go, or front() could return one of them. The new
    // name also stays free of a clash within the same second, which the length check below depends
    // on.
    for (const auto& p : asideFiles()) fs::remove(p);
    std::ofstream(path_, std::ios::binary) << c.bytes;
    if (c.withWal) std::ofstream(path_.string() + "-wal", std::ios::binary) << "not a log";

    engine::LogCapture cap;
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    auto aside = asideFiles();
    ASSERT_FALSE(aside.empty());
    const fs::path main = aside.front();  // "-wal" sorts after the bare name
    EXPECT_EQ(readFile(main), c.bytes);
    if (c.withWal) {
      EXPECT_EQ(readFile(main.string() + "-wal"), "not a log");
      // The fresh store may already have a "-wal" of its own here, so the name may exist; only the
      // stale content may not.
      EXPECT_FALSE(fs::exists(path_.string() + "-wal") && readFile(path_.string() + "-wal") == "not a log");
    }
    // Exactly one line is expected, naming both the old path and the new one, so a player's file
    // can be found again.
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_NE(cap.lines()[0].find(path_.string()), std::string::npos);
    EXPECT_NE(cap.lines()[0].find(main.string()), std::string::npos);
    // The name carries the time as YYYYMMDD-HHMMSS.
    const std::string suffix = main.filename().string().substr(std::string("prefs.sqlite3.corrupt-").size());
    // Eight digits, a dash and six digits make 15 characters, with the dash at index 8.
    EXPECT_EQ(suffix.size(), 15u);
    EXPECT_EQ(suffix[8], '-');

    EXPECT_EQ(kv->getInt("key1"), 0);
    EXPECT_TRUE(kv->setInt("fresh", 1));
    // Closing and reopening shows that the replacement is a lasting store, not one held in memory.
    kv.reset();
    kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->getInt("fresh"), 1);
    kv.reset();
    fs::remove(path_);
  }
}

TEST_F(KeyValueStoreTest, TwoFailuresInOneSecondKeepBothAsideFiles) {
  for (const char* content : {"first bad file", "second bad file"}) {
    std::ofstream(path_, std::ios::binary) << content;
    // The returned store is a temporary, closed again before the next line deletes its fresh file.
    ASSERT_TRUE(KeyValueStore::open(path_));
    fs::remove(path_);
  }
  std::vector<std::string> kept;
  // Only the contents are compared, since how a second name in the same second is told apart is
  // left to the store. Had the second move overwritten the first, one text would be missing.
  for (const auto& p : asideFiles()) kept.push_back(readFile(p));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first bad file", "second bad file"}));
}

TEST_F(KeyValueStoreTest, AnUnopenablePathMovesNothingSaysSoAndRetries) {
  const fs::path folder = dir_ / "not yet there";
  engine::LogCapture cap;
  // The parent folder is missing, so no file can be made. The caller still gets a usable store,
  // which reports the trouble through problem() and the log.
  auto kv = KeyValueStore::open(folder / "prefs.sqlite3");
  ASSERT_TRUE(kv);
  EXPECT_EQ(cap.count("cannot be made"), 1);
  EXPECT_FALSE(kv->problem().empty());
  EXPECT_TRUE(asideFiles().empty());
  // Kept for the run while it cannot be written, then written once the folder exists.
  EXPECT_FALSE(kv->setInt("gold", 5));
  // The write returned false, yet the value is readable: false means "not in the file", not
  // "lost".
  EXPECT_EQ(kv->getInt("gold"), 5);
  fs::create_directories(folder);
  // One successful write takes the held one with it. The reopened store below finds both gold = 5
  // and snd = 1.
  EXPECT_TRUE(kv->setInt("snd", 1));
  EXPECT_EQ(kv->problem(), "");
  kv.reset();
  kv = KeyValueStore::open(folder / "prefs.sqlite3");
  EXPECT_EQ(kv->getInt("gold"), 5);
  EXPECT_EQ(kv->getInt("snd"), 1);
}

// A healthy store on a disk that misbehaves: the file is never moved aside or replaced, what it
// holds is read, the store says why writes fail, and writes reach the file once the disk heals.
TEST_F(KeyValueStoreTest, AnotherUsersFolderIsCalledTheirsNotReadOnly) {
  // A data folder of someone else's that this user cannot open: the store and the data folder
  // say so (as the player reads it on the notice), where they used to call it read-only.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  const fs::path theirs = dir_ / "theirs";
  fs::create_directories(theirs);
  // The outer folder must let the second user pass, so that the 0700 on the inner one is the sole
  // obstacle.
  fs::permissions(dir_, fs::perms(0755));
  fs::permissions(theirs, fs::perms(0700));
  // A failed expectation inside a forked child would not reach this process, so the child sends
  // its texts through a pipe and the parent compares them.
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(said[0]);
    // The group changes first: once setuid has given up root, the process may no longer switch its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    auto kv = KeyValueStore::open(theirs / "prefs.sqlite3");
    engine::DataFolder folder(theirs);
    static constexpr std::uint8_t kByte[] = {1};
    folder.replaceAtomically("1.PNG", kByte);
    // The store's message and the data folder's travel as one text split by a line break, so one
    // comparison covers both.
    const std::string text = (kv ? kv->problem() : "no store") + "\n" + folder.problem();
    (void)!::write(said[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(said[1]);
  std::string text;
  char buf[256];
  // The loop ends when read returns 0. That needs both write ends closed: the parent's copy just
  // above and the child's when it exits.
  for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(said[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second user could not be taken";
  EXPECT_EQ(text, "the data folder belongs to another user and cannot be opened\n"
                  "the data folder belongs to another user and cannot be opened");
}

TEST_F(KeyValueStoreTest, DiskFaultsKeepTheStoreAndItsProgress) {
  struct Case {
    const char* name;
    engine::StorageFault fault;
    bool faultAtOpen;    // the fault is there when the store opens, else it comes mid-run
    const char* reason;  // in problem()
    int goldSeen;        // what the file holds (150) is read, unless it cannot be read at all
    int goldRead;        // after a refused write of 160: the run's own value while held in memory,
                         // or 0 where the disk fails reads as well
    int goldKept;        // in the file once the disk heals and a write goes through
  } cases[] = {
      {"full disk at start-up", engine::StorageFault::DiskFull, true, "the disk is full", 150, 160, 160},
      {"full disk mid-run", engine::StorageFault::DiskFull, false, "the disk is full", 150, 160, 160},
      {"read-only disk at start-up", engine::StorageFault::ReadOnly, true, "read-only", 150, 160, 160},
      {"read-only disk mid-run", engine::StorageFault::ReadOnly, false, "read-only", 150, 160, 160},
      // A disk that fails reads too: nothing unread is ever written over.
      {"disk error at start-up", engine::StorageFault::IoError, true, "the disk reports an error", 0, 160, 150},
      {"disk error mid-run", engine::StorageFault::IoError, false, "the disk reports an error", 150, 0, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {
      auto kv = KeyValueStore::open(path_);
      ASSERT_TRUE(kv);
      ASSERT_TRUE(kv->setInt("gold", 150));
      ASSERT_TRUE(kv->setString("clears", "1,0,1,"));
    }
    std::unique_ptr<KeyValueStore> kv;
    {
      // For the mid-run cases the fault is None, so the store opens normally and meets the real
      // fault only in the next block.
      engine::ScopedStorageFault fault(c.faultAtOpen ? c.fault : engine::StorageFault::None);
      kv = KeyValueStore::open(path_);
    }
    ASSERT_TRUE(kv);
    {
      engine::ScopedStorageFault fault(c.fault);
      EXPECT_EQ(kv->getInt("gold"), c.goldSeen);
      // A goldSeen of 0 marks the case where the file could not be read at all, so the text must
      // be missing as well.
      EXPECT_EQ(kv->getString("clears"), c.goldSeen ? "1,0,1," : "");
      EXPECT_FALSE(kv->setInt("gold", 160));
      EXPECT_NE(kv->problem().find(c.reason), std::string::npos) << kv->problem();
      EXPECT_EQ(kv->getInt("gold"), c.goldRead);
      // The fault is still in force, so a retry may not claim success.
      EXPECT_FALSE(kv->retryWrites());
    }
    EXPECT_TRUE(asideFiles().empty());
    // Tells whether this same store writes again once the fault is gone. Full and read-only disks
    // do, and keep 160. The mid-run disk error does too, but its refused 160 was not held
    // (goldRead 0), so 150 stays. After a disk error at start-up the store never read the file, so
    // it keeps refusing until it is reopened.
    const bool healed = c.goldKept == 160 || c.goldRead == 0;
    // Where 160 was held, this write also carries it to the file, as the reopened store shows.
    EXPECT_EQ(kv->setInt("snd", 1), healed);
    EXPECT_EQ(kv->problem().empty(), healed) << kv->problem();
    kv.reset();
    kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->getInt("gold"), c.goldKept);
    EXPECT_EQ(kv->getInt("snd"), healed ? 1 : 0);
    EXPECT_EQ(kv->getString("clears"), "1,0,1,");
  }
}

TEST_F(KeyValueStoreTest, AFolderInPlaceOfTheStoreIsLeftAlone) {
  fs::create_directories(path_);
  // A file inside makes it visible if the folder were emptied, moved or replaced.
  std::ofstream(path_ / "inside", std::ios::binary) << "keep";
  engine::LogCapture cap;
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  EXPECT_NE(kv->problem().find("nothing is saved until the game restarts"), std::string::npos) << kv->problem();
  EXPECT_FALSE(kv->setInt("gold", 5));
  // No fault is simulated here, yet the retry fails too: unlike a missing parent folder, this
  // state lasts as long as the store does.
  EXPECT_FALSE(kv->retryWrites());
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(readFile(path_ / "inside"), "keep");
  EXPECT_TRUE(asideFiles().empty());
}

// Another program's database where the store belongs: said in the log, set aside whole, and a
// fresh store of the game's own starts. The game's own stores, marked or from before the mark,
// are kept.
TEST_F(KeyValueStoreTest, AForeignDatabaseIsSetAsideAndTheGamesOwnIsKept) {
  // The foreign flag decides the outcome: set aside, or opened with its contents. The right table
  // alone is not enough if another table or another application id is present, while the right
  // table with no id set counts as the game's own.
  struct Case {
    const char* name;
    const char* sql;
    bool foreign;
  } cases[] = {
      {"another program's tables", "CREATE TABLE users(id INTEGER, name TEXT); INSERT INTO users VALUES(1,'x');", true},
      {"a kv table of another shape", "CREATE TABLE kv(k TEXT, v TEXT); INSERT INTO kv VALUES('gold','9');", true},
      {"our table and another", "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT);"
                                "CREATE TABLE extra(a);", true},
      {"another application id", "PRAGMA application_id=1234; CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, "
                                 "ival INTEGER, sval TEXT);", true},
      {"a store from before the mark", "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT);"
                                       "INSERT INTO kv(key, ival) VALUES('gold', 42);", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sqlite3* db = nullptr;
    // The file is made with plain SQLite calls, so nothing of the store's own marking gets into it
    // unless the case's SQL puts it there.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Taken before the store opens the file, to prove that the one set aside is unchanged byte for
    // byte.
    const std::string before = readFile(path_);

    engine::LogCapture cap;
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    EXPECT_EQ(cap.count("is not the game's own store"), c.foreign ? 1 : 0);
    ASSERT_EQ(asideFiles().size(), c.foreign ? 1u : 0u);
    if (c.foreign) { EXPECT_EQ(readFile(asideFiles().front()), before); }
    // A foreign value must not leak through: the kv table of another shape holds '9' for gold, but
    // the fresh store reads 0. The older store of the game keeps its 42.
    EXPECT_EQ(kv->getInt("gold"), c.foreign ? 0 : 42);
    EXPECT_TRUE(kv->setInt("gold", 7));
    kv.reset();
    // Once the game's own, it stays the game's own.
    kv = KeyValueStore::open(path_);
    EXPECT_EQ(kv->getInt("gold"), 7);
    // The count is the same as after the first open, so the second open moved nothing more.
    EXPECT_EQ(asideFiles().size(), c.foreign ? 1u : 0u);
  }
}

// The fault as it was found: a healthy store opened on a disk with no room left at all. It needs
// the right to mount a small memory file system in a private mount namespace, and skips without.
TEST_F(KeyValueStoreTest, ARealFullDiskAtStartUpKeepsTheStore) {
  testsupport::SmallDisk disk;
  // Mounted over the test folder before the first open, so the store's file lies on the small
  // disk.
  if (std::string why; !disk.mount(dir_, "256k", why)) GTEST_SKIP() << why;
  {
    auto kv = KeyValueStore::open(path_);
    ASSERT_TRUE(kv);
    ASSERT_TRUE(kv->setInt("gold", 300));
    ASSERT_TRUE(kv->setString("clears", "1,1,0,"));
  }
  {
    // Every last byte.
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    for (std::size_t chunk : {4096u, 1u})
      while (filler.write(std::string(chunk, 'x').data(), static_cast<std::streamsize>(chunk))) filler.flush();
  }
  engine::LogCapture cap;
  auto kv = KeyValueStore::open(path_);
  ASSERT_TRUE(kv);
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_EQ(kv->getInt("gold"), 300);
  EXPECT_EQ(kv->getString("clears"), "1,1,0,");
  // Refused by the disk but held for the run. Once the filler is gone, the write of "snd" brings
  // 305 along, and the reopened store reads it from the file.
  EXPECT_FALSE(kv->setInt("gold", 305));
  EXPECT_EQ(kv->problem(), "the disk is full") << kv->problem();
  fs::remove(dir_ / "filler");
  EXPECT_TRUE(kv->setInt("snd", 1));
  kv.reset();
  kv = KeyValueStore::open(path_);
  EXPECT_EQ(kv->getInt("gold"), 305);
  EXPECT_EQ(kv->getInt("snd"), 1);
  EXPECT_EQ(kv->getString("clears"), "1,1,0,");
}
