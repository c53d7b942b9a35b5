#include "engine/io/kv_store.h"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/kv_store_db.h"
#include "engine/io/storage_fault.h"
#include "engine/io/storage_fault_vfs.h"

// Storage layout: one row per key, one column per value type, so an integer and a text under the
// same key are separate values (as on the phone's store). An absent value is NULL. The file is
// marked with the game's application id, so another program's database is told apart.
//
// Durability: WAL journal with synchronous=FULL. Every write is a single statement in autocommit
// mode, i.e. its own transaction; FULL syncs the log on each commit, so a commit that returned is
// on disk and survives a kill or a power cut. A write cut off mid-way leaves only uncommitted log
// frames, which SQLite ignores on the next open, so the file is never left half-written. WAL was
// chosen over a rollback journal because a commit costs one sync instead of several.
//
// When the file cannot take writes (a full or read-only disk, a disk error) the store is "held":
// its content lives in a memory copy, which the run reads and writes, and every later write first
// tries to put that copy back into the file in one transaction. Only a file SQLite itself calls
// damaged, or another program's database, is moved aside; any other fault leaves the file alone.
//
// The file's side lives in kv_store_file.cpp, the memory copy in kv_store_hold.cpp.

namespace engine {

namespace {

using namespace kvdb;

// ---------------------------------------------------------------- reads and writes

// A failed bind would leave NULL in place of the text (a NULL value reads as absent), so every
// bind is checked.
bool bindText(Impl& impl, sqlite3_stmt* stmt, int index, const std::string& text, const std::string& key) {
  const int rc = text.size() > static_cast<std::size_t>(INT_MAX)
                     ? SQLITE_TOOBIG
                     : sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  if (rc == SQLITE_OK) return true;
  log("Key-value store " + impl.name + ": cannot use \"" + key.substr(0, 64) + "\": " + sqlite3_errstr(rc));
  sqlite3_clear_bindings(stmt);
  return false;
}

// Shared read: steps a one-column lookup; the callback sees the row if there is one.
template <typename F>
bool lookup(Impl& impl, sqlite3_stmt* stmt, const std::string& key, F&& onRow) {
  if (!bindText(impl, stmt, 1, key, key)) return false;
  const int rc = sqlite3_step(stmt);
  const bool found = rc == SQLITE_ROW;
  if (found) onRow(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    log("Key-value store " + impl.name + ": reading \"" + key + "\" failed: " + sqlite3_errmsg(impl.db));
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return found;
}

// Errors of the disk rather than of the call: the write is kept in memory and retried.
bool diskError(int code) {
  switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return true;
    default:
      return false;
  }
}

// One write: `step` binds and steps a statement of impl and gives SQLite's result. True only when
// the write reached the file. A write the disk refuses is kept in the memory copy for this run
// (so the run reads back what it wrote) and the store says why in problem().
bool write(Impl& impl, const std::string& key, const char* what, const std::function<int(Impl&)>& step) {
  if (impl.batchDepth > 0) {
    // Inside a batch the database stays the one its transaction began on; a failure fails the batch.
    const int rc = step(impl);
    if (rc == SQLITE_DONE) return true;
    if (!diskError(rc)) {
      impl.batchRefused = true;
    } else if (impl.batchDiskCode == 0) {
      impl.batchDiskCode = rc;
      impl.batchDiskErrno = systemErrno(impl.db);
    }
    log("Key-value store " + impl.name + ": " + what + " \"" + key.substr(0, 64) + "\" failed: " +
        sqlite3_errmsg(impl.db));
    return false;
  }
  tryWriteBack(impl);
  const bool held = impl.held;
  const int rc = step(impl);
  if (rc == SQLITE_DONE && !held) {
    setProblem(impl, "");
    return true;
  }
  if (rc == SQLITE_DONE) {
    log("Key-value store " + impl.name + ": " + what + " \"" + key.substr(0, 64) +
        "\" is kept for this run only: " + impl.problem);
    return false;
  }
  const int err = systemErrno(impl.db);
  log("Key-value store " + impl.name + ": " + what + " \"" + key.substr(0, 64) + "\" failed: " +
      sqlite3_errmsg(impl.db));
  if (held || impl.path.empty() || !diskError(rc)) return false;
  // The file refuses writes now: serve this run from a memory copy of it and retry later.
  sqlite3* file = impl.db;
  impl.finalizeStatements();
  impl.db = nullptr;
  const std::string reason = playerReason(rc, err, impl.path);
  if (!hold(impl, file, reason, true, true)) {
    // Not even readable now: go on with the file, the old value kept, and try again next time.
    adopt(impl, file);
    setProblem(impl, reason);
    return false;
  }
  step(impl);
  return false;
}

int stepWrite(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
}

int stepOp(Impl& impl, const Impl::Op& op) {
  switch (op.kind) {
    case Impl::Op::Kind::Int: {
      auto* s = impl.setIntStmt;
      if (!bindText(impl, s, 1, op.key, op.key)) return SQLITE_TOOBIG;
      sqlite3_bind_int64(s, 2, op.number);
      return stepWrite(s);
    }
    case Impl::Op::Kind::Text: {
      auto* s = impl.setStringStmt;
      if (!bindText(impl, s, 1, op.key, op.key) || !bindText(impl, s, 2, op.text, op.key)) return SQLITE_TOOBIG;
      return stepWrite(s);
    }
    case Impl::Op::Kind::Delete: {
      auto* s = impl.deleteStmt;
      if (!bindText(impl, s, 1, op.key, op.key)) return SQLITE_TOOBIG;
      return stepWrite(s);
    }
  }
  return SQLITE_MISUSE;
}

// One write through the public calls; inside a batch it is noted for keepBatchInMemory.
bool apply(Impl& impl, Impl::Op op) {
  const char* what = op.kind == Impl::Op::Kind::Delete ? "deleting" : "writing";
  bool ok = write(impl, op.key, what, [&op](Impl& i) { return stepOp(i, op); });
  if (impl.batchDepth > 0) {
    if (!ok) impl.batchFailed = true;
    impl.batchOps.push_back(std::move(op));
  }
  return ok;
}

std::unique_ptr<Impl> makeImpl(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->name = path.empty() ? "in memory" : path;
  return impl;
}

}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::filesystem::path& path) {
  const std::string target = path.string();
  auto impl = makeImpl(target);
  auto made = [&impl] { return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl))); };
  sqlite3* db = nullptr;
  auto failure = openDb(target, Access::ReadWrite, db);
  if (!failure && !(failure = serve(*impl, db))) return made();
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec);

  if (existed && contentFault(*failure)) {
    // SQLite calls the file damaged, or it is another program's: set it aside and start afresh.
    // SQLite deletes a "-wal" file when its last connection closes, so the files are renamed
    // before the connection is let go.
    const std::string reason = oneLine(failure->reason);
    std::string renameError;
    const auto aside = moveAside(path, renameError);
    sqlite3_close(db);
    db = nullptr;
    if (!aside) {
      log("Key-value store " + target + " is unusable (" + reason + ") and cannot be moved aside: " + renameError);
      if (!hold(*impl, nullptr, "the save file is damaged and cannot be moved aside", false)) return nullptr;
      return made();
    }
    log("Key-value store " + target + (failure->foreign ? " is not the game's own store (" : " is unusable (") +
        reason + "); moved it to " + aside->string() + " and started a fresh store");
    failure = openDb(target, Access::ReadWrite, db);
    if (!failure && !(failure = serve(*impl, db))) return made();
    sqlite3_close(db);
    db = nullptr;
    log("Key-value store " + target + ": a fresh store cannot be made: " + oneLine(failure->reason));
    if (!hold(*impl, nullptr, playerReason(failure->code, failure->sysErrno, target), true)) return nullptr;
    return made();
  }

  // Anything else (a full or read-only disk, a disk error, a folder in the file's place) says
  // nothing about the content: the file is kept, read if it can be, and never replaced unread.
  sqlite3_close(db);
  db = nullptr;
  const std::string reason = playerReason(failure->code, failure->sysErrno, target);
  if (!existed) {
    log("Key-value store " + target + " cannot be made (" + oneLine(failure->reason) +
        "); progress is kept for this run only until it can be written");
    if (!hold(*impl, nullptr, reason, true)) return nullptr;
    return made();
  }
  auto readOnly = openDb(target, Access::ReadOnly, db);
  bool mayWriteBack = true;
  if (readOnly) {
    sqlite3_close(db);
    db = nullptr;
    if (!openDb(target, Access::Immutable, db)) {
      // Commits still in the "-wal" file are not seen this way; writing the copy back later
      // would undo them, so this run only reads.
      const auto wal = std::filesystem::file_size(target + "-wal", ec);
      mayWriteBack = ec || wal == 0;
      readOnly.reset();
    }
  }
  if (!readOnly) {
    log("Key-value store " + target + " cannot be written (" + oneLine(failure->reason) + "); it is read as it stands" +
        (mayWriteBack ? " and writes are retried" : "; its log cannot be read, so nothing is saved this run"));
    const std::string why = mayWriteBack ? reason : reason + "; nothing is saved until the game restarts";
    if (!hold(*impl, db, why, mayWriteBack)) return nullptr;
    return made();
  }
  sqlite3_close(db);
  log("Key-value store " + target + " cannot be opened (" + oneLine(failure->reason) + "; reading: " +
      oneLine(readOnly->reason) + "); it is left as it is and nothing is saved this run");
  const std::string unread =
      playerReason(readOnly->code, readOnly->sysErrno, target) + "; nothing is saved until the game restarts";
  if (!hold(*impl, nullptr, unread, false)) return nullptr;
  return made();
}

std::unique_ptr<KeyValueStore> KeyValueStore::openInMemory() {
  auto impl = makeImpl("");
  sqlite3* db = nullptr;
  auto failure = openDb("", Access::Memory, db);
  if (!failure && !(failure = serve(*impl, db))) return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
  sqlite3_close(db);
  log("Key-value store in memory cannot be made: " + oneLine(failure->reason));
  return nullptr;
}

KeyValueStore::KeyValueStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
KeyValueStore::~KeyValueStore() = default;

// ---- batches

namespace {

bool exec(Impl& impl, const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(impl.db, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    log("Key-value store " + impl.name + ": " + sql + " failed: " + (error ? error : sqlite3_errstr(rc)));
    sqlite3_free(error);
    return false;
  }
  return true;
}

// A batch the file refused for a disk error (full, read-only, failing) is kept as a whole in a
// memory copy of the file, as a single write is (see write): the file keeps none of it, the run
// reads all of it, and the next write-back puts all of it in the file in one transaction. A batch
// that failed for anything else keeps nothing. True when the batch is kept so.
bool keepBatchInMemory(Impl& impl) {
  if (impl.batchRefused || impl.batchDiskCode == 0 || impl.held || impl.path.empty()) return false;
  sqlite3* file = impl.db;
  impl.finalizeStatements();
  impl.db = nullptr;
  const std::string reason = playerReason(impl.batchDiskCode, impl.batchDiskErrno, impl.path);
  if (!hold(impl, file, reason, true, true)) {
    adopt(impl, file);
    setProblem(impl, reason);
    return false;
  }
  bool ok = exec(impl, "BEGIN");
  for (const auto& op : impl.batchOps) ok = ok && stepOp(impl, op) == SQLITE_DONE;
  if (ok && exec(impl, "COMMIT")) return true;
  if (!sqlite3_get_autocommit(impl.db)) exec(impl, "ROLLBACK");
  return false;
}

}  // namespace

std::string KeyValueStore::problem() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->problem;
}

bool KeyValueStore::retryWrites() {
  std::lock_guard lock(impl_->mutex);
  tryWriteBack(*impl_);
  return impl_->problem.empty();
}

std::int64_t KeyValueStore::getWideInt(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  std::int64_t value = 0;
  lookup(*impl_, impl_->getIntStmt, key, [&](sqlite3_stmt* s) { value = sqlite3_column_int64(s, 0); });
  return value;
}

std::optional<std::int64_t> KeyValueStore::findWideInt(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  std::optional<std::int64_t> value;
  lookup(*impl_, impl_->getIntStmt, key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) == SQLITE_INTEGER) value = sqlite3_column_int64(s, 0);
  });
  return value;
}

std::int32_t KeyValueStore::getInt(const std::string& key) const {
  // Only setInt writes this column, so the value fits; narrowing is the documented fallback for a
  // file edited by hand.
  return static_cast<std::int32_t>(getWideInt(key));
}

std::string KeyValueStore::getString(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  std::string value;
  lookup(*impl_, impl_->getStringStmt, key, [&](sqlite3_stmt* s) {
    const auto* text = sqlite3_column_text(s, 0);
    if (text) value.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  });
  return value;
}

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<Entry> out;
  if (!impl_->db) return out;
  sqlite3_stmt* stmt = nullptr;
  const char* sql = "SELECT key, ival, sval FROM kv WHERE ival IS NOT NULL OR sval IS NOT NULL ORDER BY key";
  if (sqlite3_prepare_v2(impl_->db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    log("Key-value store " + impl_->name + ": listing the keys failed: " + sqlite3_errmsg(impl_->db));
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Entry e;
    const auto* k = sqlite3_column_text(stmt, 0);
    e.key.assign(k ? reinterpret_cast<const char*>(k) : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    if (sqlite3_column_type(stmt, 1) != SQLITE_NULL) e.integer = sqlite3_column_int64(stmt, 1);
    if (sqlite3_column_type(stmt, 2) != SQLITE_NULL) {
      const auto* t = sqlite3_column_text(stmt, 2);
      e.text = std::string(t ? reinterpret_cast<const char*>(t) : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
    }
    out.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) log("Key-value store " + impl_->name + ": listing the keys failed: " + sqlite3_errmsg(impl_->db));
  sqlite3_finalize(stmt);
  return out;
}

bool KeyValueStore::hasKey(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  return lookup(*impl_, impl_->hasStmt, key, [](sqlite3_stmt*) {});
}

bool KeyValueStore::setInt(const std::string& key, std::int32_t value) {
  std::lock_guard lock(impl_->mutex);
  return apply(*impl_, {Impl::Op::Kind::Int, key, value, {}});
}

bool KeyValueStore::setString(const std::string& key, const std::string& value) {
  std::lock_guard lock(impl_->mutex);
  return apply(*impl_, {Impl::Op::Kind::Text, key, 0, value});
}

bool KeyValueStore::deleteKey(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  return apply(*impl_, {Impl::Op::Kind::Delete, key, 0, {}});
}

KeyValueStore::Batch::Batch(KeyValueStore& store) : store_(store) {
  Impl& impl = *store_.impl_;
  impl.mutex.lock();
  if (impl.batchDepth++ == 0) {
    impl.batchFailed = false;
    impl.batchOps.clear();
    impl.batchDiskCode = impl.batchDiskErrno = 0;
    impl.batchRefused = false;
    // A copy held in memory goes back to the file first, so the batch lands there if it can.
    tryWriteBack(impl);
    // IMMEDIATE takes the write lock now, so the commit cannot fail for want of it.
    if (!exec(impl, "BEGIN IMMEDIATE")) impl.batchFailed = true;
  }
}

bool KeyValueStore::Batch::commit() {
  Impl& impl = *store_.impl_;
  if (done_) return !impl.batchFailed;
  done_ = true;
  if (impl.batchDepth > 1) return !impl.batchFailed;
  const auto keptForThisRun = [&] {
    log("Key-value store " + impl.name + ": a batch is kept for this run only: " + impl.problem);
    return false;
  };
  if (impl.batchFailed) {
    if (!sqlite3_get_autocommit(impl.db)) exec(impl, "ROLLBACK");
    if (keepBatchInMemory(impl)) return keptForThisRun();
    log("Key-value store " + impl.name + ": a write of a batch failed; none of the batch is kept");
    return false;
  }
  if (exec(impl, "COMMIT")) {
    if (!impl.held) return true;
    return keptForThisRun();
  }
  const int rc = sqlite3_extended_errcode(impl.db);
  if (diskError(rc) && impl.batchDiskCode == 0) {
    impl.batchDiskCode = rc;
    impl.batchDiskErrno = systemErrno(impl.db);
  }
  impl.batchFailed = true;
  if (!sqlite3_get_autocommit(impl.db)) exec(impl, "ROLLBACK");
  if (keepBatchInMemory(impl)) return keptForThisRun();
  return false;
}

KeyValueStore::Batch::~Batch() {
  Impl& impl = *store_.impl_;
  if (impl.batchDepth == 1 && !done_) {
    if (!sqlite3_get_autocommit(impl.db)) exec(impl, "ROLLBACK");
    log("Key-value store " + impl.name + ": a batch ended without its commit; none of it is kept");
  } else if (!done_) {
    impl.batchFailed = true;  // an inner batch given up takes the outer one with it
  }
  --impl.batchDepth;
  impl.mutex.unlock();
}

}  // namespace engine
