// Batches of the key-value store: the writes of one commit together or not at all, as a second
// connection (a new run of the app) sees them.
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/storage_fault.h"

namespace fs = std::filesystem;
using engine::KeyValueStore;

namespace {

// Each test gets a folder of its own, named from the process id and the test name, so runs side by
// side do not share a file. The store starts with gold = 5 committed and no "clears", the state
// the tests compare against.
class KeyValueBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tessera-kv-batch-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    kv_ = KeyValueStore::open(dir_ / "prefs.sqlite3");
    ASSERT_TRUE(kv_);
    kv_->setInt("gold", 5);
  }
  void TearDown() override {
    // The store is closed first, so SQLite no longer holds the file when its folder is deleted.
    kv_.reset();
    fs::remove_all(dir_);
  }
  // What is committed, read through a store of its own.
  std::pair<int, std::string> committed() {
    // A separate store on the same file cannot see the open batch of kv_, so it shows what a new
    // run would read. A "clears" that was never committed comes back as an empty string.
    auto other = KeyValueStore::open(dir_ / "prefs.sqlite3");
    return {other->getInt("gold"), other->getString("clears")};
  }

  fs::path dir_;
  std::unique_ptr<KeyValueStore> kv_;
};

TEST_F(KeyValueBatchTest, WritesCommitTogetherAndOnlyAtTheOutermostCommit) {
  KeyValueStore::Batch outer(*kv_);
  kv_->setInt("gold", 15);
  {
    // A nested batch joins the outer one: its commit reports success, yet the file still reads
    // gold = 5 until the outer commit.
    KeyValueStore::Batch inner(*kv_);
    kv_->setString("clears", "1,");
    EXPECT_TRUE(inner.commit());
  }
  EXPECT_EQ(kv_->getInt("gold"), 15) << "the batch reads its own writes";
  EXPECT_EQ(committed(), std::make_pair(5, std::string())) << "nothing is committed before the outer commit";
  EXPECT_TRUE(outer.commit());
  EXPECT_EQ(committed(), std::make_pair(15, std::string("1,")));
}

TEST_F(KeyValueBatchTest, AnUncommittedOrFailedBatchKeepsNoneOfItsWrites) {
  engine::LogCapture log;
  {
    KeyValueStore::Batch batch(*kv_);
    kv_->setInt("gold", 15);
    kv_->setString("clears", "1,");
  }  // ended without commit
  EXPECT_EQ(committed(), std::make_pair(5, std::string()));
  EXPECT_EQ(kv_->getInt("gold"), 5);
  EXPECT_TRUE(log.contains("without its commit"));

  // A write refused inside the batch takes the others with it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  // The trigger refuses updates of "gold" alone. The row exists since SetUp, so setting 15 is an
  // update and fails, while "clears" is still accepted.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER no_gold BEFORE UPDATE ON kv WHEN NEW.key = 'gold' "
                         "BEGIN SELECT RAISE(ABORT, 'full'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  KeyValueStore::Batch batch(*kv_);
  // This write succeeds by itself and must still vanish, because the later refusal makes the whole
  // commit fail.
  EXPECT_TRUE(kv_->setString("clears", "1,"));
  EXPECT_FALSE(kv_->setInt("gold", 15));
  EXPECT_FALSE(batch.commit());
  EXPECT_EQ(kv_->getString("clears"), "");
  EXPECT_EQ(committed(), std::make_pair(5, std::string()));
}

TEST_F(KeyValueBatchTest, ABatchTheDiskRefusesIsHeldWholeAndReachesTheFileTogether) {
  for (auto fault : {engine::StorageFault::DiskFull, engine::StorageFault::ReadOnly}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // The round before left 15 and "1," in the file, so both keys are put back first.
    kv_->setInt("gold", 5);
    kv_->deleteKey("clears");
    {
      engine::ScopedStorageFault refused(fault);
      engine::LogCapture log;
      // Declared after the fault, the batch is destroyed before it, so it ends while the disk
      // still refuses.
      KeyValueStore::Batch batch(*kv_);
      kv_->setInt("gold", 15);
      kv_->setString("clears", "1,");
      EXPECT_FALSE(batch.commit()) << "not in the file";
      EXPECT_TRUE(log.contains("kept for this run only"));
      EXPECT_NE(kv_->problem(), "");
      EXPECT_EQ(kv_->getInt("gold"), 15) << "the run reads the whole batch";
      EXPECT_EQ(kv_->getString("clears"), "1,");
      EXPECT_FALSE(kv_->retryWrites()) << "the disk still refuses";
    }
    EXPECT_EQ(committed(), std::make_pair(5, std::string())) << "the file has none of it";
    // The fault ended with the block, so the retry can move the held batch to the file: 5 and ""
    // become 15 and "1,".
    EXPECT_TRUE(kv_->retryWrites());
    EXPECT_EQ(committed(), std::make_pair(15, std::string("1,"))) << "and then all of it";
  }
}

}  // namespace
