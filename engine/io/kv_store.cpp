#include "engine/io/kv_store.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "engine/io/log.h"

// Storage layout: one row per key, one column per value type, so an integer and a text under the
// same key are separate values (as on the phone's store). An absent value is NULL.
//
// Durability: WAL journal with synchronous=FULL. Every write is a single statement in autocommit
// mode, i.e. its own transaction; FULL syncs the log on each commit, so a commit that returned is
// on disk and survives a kill or a power cut. A write cut off mid-way leaves only uncommitted log
// frames, which SQLite ignores on the next open, so the file is never left half-written. WAL was
// chosen over a rollback journal because a commit costs one sync instead of several.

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

  ~Impl() {
    for (auto* s : {getIntStmt, getStringStmt, hasStmt, setIntStmt, setStringStmt, deleteStmt}) {
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
  }
};

namespace {

using Impl = KeyValueStore::Impl;

struct OpenFailure {
  int code = SQLITE_ERROR;
  std::string reason;
};

// Errors that say nothing about the file's content (another process holds it, no permission, no
// memory): moving the file aside would not help and could hide the player's progress.
bool isEnvironmentError(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return true;
    default:
      return false;
  }
}

std::optional<OpenFailure> fail(sqlite3* db, int code, std::string_view step) {
  std::string reason(step);
  reason += ": ";
  reason += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return OpenFailure{code, reason};
}

// Runs a pragma and returns its first result column (empty if it gives no row).
std::optional<OpenFailure> pragma(sqlite3* db, const char* sql, std::string* result) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc, sql);
  if (result) result->clear();
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (result && result->empty()) {
      const auto* text = sqlite3_column_text(stmt, 0);
      if (text) *result = reinterpret_cast<const char*>(text);
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return fail(db, rc, sql);
  return std::nullopt;
}

std::optional<OpenFailure> setUp(Impl& impl, bool inMemory) {
  sqlite3* db = impl.db;
  sqlite3_busy_timeout(db, 2000);
  sqlite3_extended_result_codes(db, 1);
  std::string mode;
  if (auto f = pragma(db, "PRAGMA journal_mode=WAL", &mode)) return f;
  // Where the file system cannot share memory for WAL, SQLite keeps its rollback journal; with
  // synchronous=FULL that is just as safe against a kill, only slower, so it is not a fault.
  if (!inMemory && mode != "wal") log("Key-value store " + impl.name + " keeps journal mode " + mode);
  if (auto f = pragma(db, "PRAGMA synchronous=FULL", nullptr)) return f;
  std::string check;
  if (auto f = pragma(db, "PRAGMA quick_check", &check)) return f;
  if (check != "ok") return OpenFailure{SQLITE_CORRUPT, "integrity check: " + check};
  if (auto f = pragma(db,
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT)",
                      nullptr)) {
    return f;
  }
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&impl.getIntStmt, "SELECT ival FROM kv WHERE key = ?1 AND ival IS NOT NULL"},
      {&impl.getStringStmt, "SELECT sval FROM kv WHERE key = ?1 AND sval IS NOT NULL"},
      {&impl.hasStmt, "SELECT 1 FROM kv WHERE key = ?1 AND (ival IS NOT NULL OR sval IS NOT NULL)"},
      {&impl.setIntStmt,
       "INSERT INTO kv(key, ival) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET ival = excluded.ival"},
      {&impl.setStringStmt,
       "INSERT INTO kv(key, sval) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET sval = excluded.sval"},
      {&impl.deleteStmt, "DELETE FROM kv WHERE key = ?1"},
  };
  // A table of another shape (some other program's database) fails here.
  for (auto& s : statements) {
    const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(db, rc, "preparing statements");
  }
  return std::nullopt;
}

// Opens and checks target. On failure the connection is handed back still open in `held`: SQLite
// deletes a "-wal" file when its last connection closes, so the caller renames the files aside
// first and only then lets go of the connection.
std::unique_ptr<Impl> tryOpen(const std::string& target, bool inMemory, OpenFailure& failure,
                              std::unique_ptr<Impl>& held) {
  auto impl = std::make_unique<Impl>();
  impl->name = target;
  const int rc = sqlite3_open_v2(target.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::optional<OpenFailure> f = rc != SQLITE_OK ? fail(impl->db, rc, "open") : setUp(*impl, inMemory);
  if (!f) return impl;
  failure = *f;
  held = std::move(impl);
  return nullptr;
}

// Integrity reports run over many lines; the log gets one.
std::string oneLine(std::string text) {
  for (auto& ch : text) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  return text;
}

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// Renames the store and its WAL companions to "<name>.corrupt-<time>" (plus "-wal"/"-shm", so the
// aside copy still opens with its log). A second failure in the same second gets "-2", "-3", ...
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string& error) {
  namespace fs = std::filesystem;
  const std::string base = path.string() + ".corrupt-" + timeStamp();
  std::string aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n) aside = base + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const fs::path companion = path.string() + suffix;
    if (fs::exists(companion, ec)) fs::rename(companion, aside + suffix, ec);
  }
  return fs::path(aside);
}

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

bool write(Impl& impl, sqlite3_stmt* stmt, const std::string& key, const char* what) {
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    log("Key-value store " + impl.name + ": " + what + " \"" + key + "\" failed: " + sqlite3_errmsg(impl.db));
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::filesystem::path& path) {
  const std::string target = path.string();
  OpenFailure failure;
  std::unique_ptr<Impl> held;
  if (auto impl = tryOpen(target, false, failure, held)) {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
  }
  const std::string reason = oneLine(failure.reason);
  std::error_code ec;
  if (isEnvironmentError(failure.code) || !std::filesystem::exists(path, ec)) {
    held.reset();
    log("Key-value store " + target + " cannot be opened: " + reason);
    return nullptr;
  }
  std::string renameError;
  const auto aside = moveAside(path, renameError);
  held.reset();
  if (!aside) {
    log("Key-value store " + target + " is unusable (" + reason + ") and cannot be moved aside: " + renameError);
    return nullptr;
  }
  log("Key-value store " + target + " is unusable (" + reason + "); moved it to " + aside->string() +
      " and started a fresh store");
  OpenFailure second;
  std::unique_ptr<Impl> heldAgain;
  if (auto impl = tryOpen(target, false, second, heldAgain)) {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
  }
  heldAgain.reset();
  log("Key-value store " + target + ": a fresh store cannot be made either: " + oneLine(second.reason));
  return nullptr;
}

std::unique_ptr<KeyValueStore> KeyValueStore::openInMemory() {
  OpenFailure failure;
  std::unique_ptr<Impl> held;
  if (auto impl = tryOpen(":memory:", true, failure, held)) {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
  }
  log("Key-value store in memory cannot be made: " + oneLine(failure.reason));
  return nullptr;
}

KeyValueStore::KeyValueStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
KeyValueStore::~KeyValueStore() = default;

// ---- batches

namespace {

// A failed write inside a batch dooms the whole batch: its other writes must not commit alone.
bool noteInBatch(Impl& impl, bool ok) {
  if (!ok && impl.batchDepth > 0) impl.batchFailed = true;
  return ok;
}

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

}  // namespace

std::int32_t KeyValueStore::getInt(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  std::int64_t value = 0;
  lookup(*impl_, impl_->getIntStmt, key, [&](sqlite3_stmt* s) { value = sqlite3_column_int64(s, 0); });
  // Only setInt writes this column, so the value fits; narrowing is the documented fallback for a
  // file edited by hand.
  return static_cast<std::int32_t>(value);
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

bool KeyValueStore::hasKey(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  return lookup(*impl_, impl_->hasStmt, key, [](sqlite3_stmt*) {});
}

bool KeyValueStore::setInt(const std::string& key, std::int32_t value) {
  std::lock_guard lock(impl_->mutex);
  auto* s = impl_->setIntStmt;
  if (!bindText(*impl_, s, 1, key, key)) return noteInBatch(*impl_, false);
  sqlite3_bind_int64(s, 2, value);
  return noteInBatch(*impl_, write(*impl_, s, key, "writing"));
}

bool KeyValueStore::setString(const std::string& key, const std::string& value) {
  std::lock_guard lock(impl_->mutex);
  auto* s = impl_->setStringStmt;
  if (!bindText(*impl_, s, 1, key, key) || !bindText(*impl_, s, 2, value, key)) return noteInBatch(*impl_, false);
  return noteInBatch(*impl_, write(*impl_, s, key, "writing"));
}

bool KeyValueStore::deleteKey(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  auto* s = impl_->deleteStmt;
  if (!bindText(*impl_, s, 1, key, key)) return noteInBatch(*impl_, false);
  return noteInBatch(*impl_, write(*impl_, s, key, "deleting"));
}


KeyValueStore::Batch::Batch(KeyValueStore& store) : store_(store) {
  Impl& impl = *store_.impl_;
  impl.mutex.lock();
  if (impl.batchDepth++ == 0) {
    impl.batchFailed = false;
    // IMMEDIATE takes the write lock now, so the commit cannot fail for want of it.
    if (!exec(impl, "BEGIN IMMEDIATE")) impl.batchFailed = true;
  }
}

bool KeyValueStore::Batch::commit() {
  Impl& impl = *store_.impl_;
  if (done_) return !impl.batchFailed;
  done_ = true;
  if (impl.batchDepth > 1) return !impl.batchFailed;
  if (impl.batchFailed) {
    if (!sqlite3_get_autocommit(impl.db)) exec(impl, "ROLLBACK");
    log("Key-value store " + impl.name + ": a write of a batch failed; none of the batch is kept");
    return false;
  }
  if (exec(impl, "COMMIT")) return true;
  impl.batchFailed = true;
  if (!sqlite3_get_autocommit(impl.db)) exec(impl, "ROLLBACK");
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
