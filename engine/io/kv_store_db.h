#pragma once
// The key-value store's SQLite side, shared by its three files: kv_store.cpp (the public calls and
// batches), kv_store_file.cpp (opening and checking a file, and the player's words for its faults)
// and kv_store_hold.cpp (the memory copy a store is held in while its file refuses writes).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/kv_store.h"

namespace engine {

struct KeyValueStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* getIntStmt = nullptr;
  sqlite3_stmt* getStringStmt = nullptr;
  sqlite3_stmt* hasStmt = nullptr;
  sqlite3_stmt* setIntStmt = nullptr;
  sqlite3_stmt* setStringStmt = nullptr;
  sqlite3_stmt* deleteStmt = nullptr;
  std::string name;  // for log lines
  // Prepared statements are shared, so calls from several threads take turns. Recursive: an open
  // Batch holds it across the calls it groups.
  std::recursive_mutex mutex;
  int batchDepth = 0;
  bool batchFailed = false;
  // The writes of the open batch, so that a batch the disk refuses can still be kept, whole, in
  // the memory copy; and what failed it: a disk error (the first one) or anything else.
  struct Op {
    enum class Kind : std::uint8_t { Int, Text, Delete } kind;
    std::string key;
    std::int64_t number = 0;
    std::string text;
  };
  std::vector<Op> batchOps;
  int batchDiskCode = 0, batchDiskErrno = 0;
  bool batchRefused = false;

  // The store's file (empty in memory). While `held`, db is a memory copy ahead of the file.
  std::string path;
  bool held = false;
  // Whether putting the memory copy back may be tried: false when the file's own content was
  // never read, since writing the copy would replace progress the run has not seen.
  bool mayWriteBack = false;
  std::string problem;  // player-facing, empty while writes reach the file

  void finalizeStatements() {
    for (auto** s : {&getIntStmt, &getStringStmt, &hasStmt, &setIntStmt, &setStringStmt, &deleteStmt}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
  }
  ~Impl() {
    finalizeStatements();
    sqlite3_close(db);
  }
};

namespace kvdb {

using Impl = KeyValueStore::Impl;

// "TSRA": the game's mark in the database header.
constexpr int kApplicationId = 0x54535241;

struct OpenFailure {
  int code = SQLITE_ERROR;
  int sysErrno = 0;
  bool foreign = false;  // a sound database, but not the game's
  std::string reason;
};

// ReadOnly never writes to the file; Immutable reads the main file alone, for a folder where
// not even SQLite's "-shm" index can be made (a read-only mount), and sees no "-wal" content.
enum class Access { ReadWrite, ReadOnly, Immutable, Memory };

// ---- opening and checking a file (kv_store_file.cpp)

std::optional<OpenFailure> fail(sqlite3* db, int code, std::string_view step);
// Runs a statement and returns its first result column (empty if it gives no row).
std::optional<OpenFailure> pragma(sqlite3* db, const char* sql, std::string* result);
std::optional<OpenFailure> prepareStatements(Impl& impl);
// Opens db for the given access and checks it.
std::optional<OpenFailure> openDb(const std::string& target, Access access, sqlite3*& db);
// Copies the whole of `from` into `to` as one transaction on `to`.
int copyDatabase(sqlite3* to, sqlite3* from);
// A memory database holding the content of the file db (a new one when file is null).
std::optional<OpenFailure> memoryCopy(sqlite3* file, sqlite3*& memory);
// A damaged file, or another program's: the faults that move a file aside.
bool contentFault(const OpenFailure& f);
// Why a file cannot take the game's writes, in the words the player sees.
std::string playerReason(int code, int err, const std::string& store);
// Integrity reports run over many lines; the log gets one.
std::string oneLine(std::string text);
// Renames the store and its companions aside; the new path, or nullopt with `error` set.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string& error);

// ---- holding the store in memory (kv_store_hold.cpp)

// Records why writes fail (empty: they reach the file), telling watchers when that changes.
void setProblem(Impl& impl, const std::string& problem);
// Makes impl serve from `db` (which it takes over), re-preparing the statements there.
std::optional<OpenFailure> adopt(Impl& impl, sqlite3* db);
// Like adopt, but on failure impl lets go of db again and the caller still owns it.
std::optional<OpenFailure> serve(Impl& impl, sqlite3*& db);
// Starts holding the store in memory after its file refused to open or to write (see the file).
bool hold(Impl& impl, sqlite3* file, const std::string& reason, bool mayWriteBack, bool needCopy = false);
// Puts a held copy back into the file when it can (see the file).
void tryWriteBack(Impl& impl);

}  // namespace kvdb
}  // namespace engine
