#include "engine/io/kv_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/storage_fault.h"
#include "engine/io/storage_fault_vfs.h"
#include "engine/core/percent_encoding.h"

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

namespace {

using Impl = KeyValueStore::Impl;

// "TSRA": the game's mark in the database header.
constexpr int kApplicationId = 0x54535241;

struct OpenFailure {
  int code = SQLITE_ERROR;
  int sysErrno = 0;
  bool foreign = false;  // a sound database, but not the game's
  std::string reason;
};

// ---------------------------------------------------------------- opening

std::optional<OpenFailure> fail(sqlite3* db, int code, std::string_view step) {
  std::string reason(step);
  reason += ": ";
  reason += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return OpenFailure{code, systemErrno(db), false, reason};
}

// Every row's first column.
std::optional<OpenFailure> column(sqlite3* db, const char* sql, std::vector<std::string>& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc, sql);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return fail(db, rc, sql);
  return std::nullopt;
}

// Runs a statement and returns its first result column (empty if it gives no row).
std::optional<OpenFailure> pragma(sqlite3* db, const char* sql, std::string* result) {
  std::vector<std::string> rows;
  auto f = column(db, sql, rows);
  if (result) *result = rows.empty() ? "" : rows.front();
  return f;
}

// Whether the database is the game's own: marked with its application id, or unmarked and holding
// nothing but a kv table of the game's shape (a new file, or a store from before the mark).
// `unmarked` tells the caller to add the mark.
std::optional<OpenFailure> checkOwnership(sqlite3* db, bool& unmarked) {
  std::string id;
  if (auto f = pragma(db, "PRAGMA application_id", &id)) return f;
  unmarked = false;
  if (id == std::to_string(kApplicationId)) return std::nullopt;
  OpenFailure foreign{SQLITE_ERROR, 0, true, ""};
  if (id != "0") {
    foreign.reason = "it is another program's database (application id " + id + ")";
    return foreign;
  }
  std::vector<std::string> tables;
  if (auto f = column(db, "SELECT name FROM sqlite_schema WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name", tables))
    return f;
  if (tables.empty()) {
    unmarked = true;
    return std::nullopt;
  }
  std::vector<std::string> columns;
  if (tables == std::vector<std::string>{"kv"}) {
    if (auto f = column(db, "SELECT name FROM pragma_table_info('kv') ORDER BY cid", columns)) return f;
    if (columns == std::vector<std::string>{"key", "ival", "sval"}) {
      unmarked = true;
      return std::nullopt;
    }
  }
  std::string list;
  for (const auto& t : tables) list += (list.empty() ? "" : ", ") + t.substr(0, 40);
  if (tables.size() > 8) list = std::to_string(tables.size()) + " tables";
  foreign.reason = "it is another program's database (tables: " + list + ")";
  return foreign;
}

std::optional<OpenFailure> prepareStatements(Impl& impl) {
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
  for (auto& s : statements) {
    const int rc = sqlite3_prepare_v3(impl.db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(impl.db, rc, "preparing statements");
  }
  return std::nullopt;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT)";

// ReadOnly never writes to the file; Immutable reads the main file alone, for a folder where
// not even SQLite's "-shm" index can be made (a read-only mount), and sees no "-wal" content.
enum class Access { ReadWrite, ReadOnly, Immutable, Memory };

// "file:" address of a path with every byte outside the unreserved set (and '/') escaped.
std::string fileUri(const std::string& path, const char* query) {
  return "file:" + percentEncode(path, "/") + "?" + query;
}

// The player's progress is theirs alone: the store and its companions lose any group or other
// access (SQLite makes "-wal" and "-shm" with the store's own mode).
void keepPrivate(const std::string& target) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string file = target + suffix;
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
      ::chmod(file.c_str(), st.st_mode & 0700);
  }
}

// Opens db for the given access and checks it.
std::optional<OpenFailure> openDb(const std::string& target, Access access, sqlite3*& db) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  std::string name = target;
  if (access == Access::ReadOnly) flags = SQLITE_OPEN_READONLY;
  if (access == Access::Immutable) {
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    name = fileUri(target, "immutable=1");
  }
  if (access == Access::Memory) name = ":memory:";
  const char* vfs = access == Access::Memory ? nullptr : faultVfsName();
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, vfs);
  if (rc != SQLITE_OK) return fail(db, rc, "open");
  sqlite3_busy_timeout(db, 2000);
  sqlite3_extended_result_codes(db, 1);
  if (access == Access::Memory) return pragma(db, kCreateTable, nullptr);
  // Checked before anything is changed, so another program's file is set aside as it was.
  std::string check;
  if (auto f = pragma(db, "PRAGMA quick_check", &check)) return f;
  if (check != "ok") return OpenFailure{SQLITE_CORRUPT, 0, false, "integrity check: " + check};
  bool unmarked = false;
  if (auto f = checkOwnership(db, unmarked)) return f;
  if (access == Access::ReadWrite) {
    std::string mode;
    if (auto f = pragma(db, "PRAGMA journal_mode=WAL", &mode)) return f;
    // Where the file system cannot share memory for WAL, SQLite keeps its rollback journal; with
    // synchronous=FULL that is just as safe against a kill, only slower, so it is not a fault.
    if (mode != "wal") log("Key-value store " + target + " keeps journal mode " + mode);
    if (auto f = pragma(db, "PRAGMA synchronous=FULL", nullptr)) return f;
    if (auto f = pragma(db, kCreateTable, nullptr)) return f;
    keepPrivate(target);
    if (unmarked) {
      const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId);
      if (auto f = pragma(db, mark.c_str(), nullptr)) return f;
    }
  }
  return std::nullopt;
}

// Copies the whole of `from` into `to` as one transaction on `to`.
int copyDatabase(sqlite3* to, sqlite3* from) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) return sqlite3_errcode(to);
  sqlite3_backup_step(b, -1);
  return sqlite3_backup_finish(b);
}

// A memory database holding the content of the file db (a new one when file is null).
std::optional<OpenFailure> memoryCopy(sqlite3* file, sqlite3*& memory) {
  if (auto f = openDb("", Access::Memory, memory)) return f;
  if (!file) {
    const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId);
    return pragma(memory, mark.c_str(), nullptr);
  }
  const int rc = copyDatabase(memory, file);
  if (rc != SQLITE_OK) return fail(file, rc, "reading the store into memory");
  // A file that was never written has no kv table yet.
  return pragma(memory, kCreateTable, nullptr);
}

bool contentFault(const OpenFailure& f) {
  const int primary = f.code & 0xff;
  return f.foreign || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Why a file cannot take the game's writes, in the words the player sees.
std::string playerReason(int code, int err, const std::string& store) {
  const auto folder = std::filesystem::path(store).parent_path();
  switch (code & 0xff) {
    case SQLITE_FULL:
      return storageReason(ENOSPC);
    case SQLITE_READONLY:
      return "the save file is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another program is using the save file";
    case SQLITE_NOMEM:
      return "the computer is out of memory";
    case SQLITE_CANTOPEN:
      if (err == EACCES || err == EPERM) return storageReason(err, folder);
      if (err == EROFS) return storageReason(EROFS);
      if (err == EISDIR) return storageReason(EISDIR);
      return "the save file cannot be opened";
    case SQLITE_IOERR:
      return storageReason(err == ENOSPC || err == EDQUOT || err == EROFS || err == EISDIR ? err : EIO);
    default:
      return std::string("the save file refuses writes (") + sqlite3_errstr(code) + ")";
  }
}

// Integrity reports run over many lines; the log gets one.
std::string oneLine(std::string text) {
  for (auto& ch : text) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  return text;
}

// Renames the store and its WAL companions to "<name>.corrupt-<time>" (plus "-wal"/"-shm", so the
// aside copy still opens with its log). A second failure in the same second gets "-2", "-3", ...
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string& error) {
  namespace fs = std::filesystem;
  const std::string base = path.string() + ".corrupt-" + asideTimeStamp();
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

// Records why writes fail (empty: they reach the file), telling watchers when that changes.
void setProblem(Impl& impl, const std::string& problem) {
  if (impl.problem == problem) return;
  impl.problem = problem;
  bumpStorageEpoch();
}

// Makes impl serve from `db` (which it takes over), re-preparing the statements there.
std::optional<OpenFailure> adopt(Impl& impl, sqlite3* db) {
  impl.finalizeStatements();
  sqlite3_close(impl.db);
  impl.db = db;
  return prepareStatements(impl);
}

// Like adopt, but on failure impl lets go of db again and the caller still owns it.
std::optional<OpenFailure> serve(Impl& impl, sqlite3*& db) {
  if (auto f = adopt(impl, db)) {
    impl.finalizeStatements();
    impl.db = nullptr;
    return f;
  }
  db = nullptr;
  return std::nullopt;
}

// Starts holding the store in memory after the file refused to open or to write. `file` is the
// file's connection when its content can still be read, else null (the copy starts empty).
// Takes over `file`. False only when not even a memory database can be made.
// With `needCopy`, a file that cannot be read whole is not held: false, and `file` is still open.
bool hold(Impl& impl, sqlite3* file, const std::string& reason, bool mayWriteBack, bool needCopy = false) {
  sqlite3* memory = nullptr;
  auto f = memoryCopy(file, memory);
  if (f && file && needCopy) {
    log("Key-value store " + impl.name + ": " + oneLine(f->reason));
    sqlite3_close(memory);
    return false;
  }
  if (f && file) {
    // The file could not even be read whole: hold an empty copy and never write it back.
    log("Key-value store " + impl.name + ": " + oneLine(f->reason));
    sqlite3_close(memory);
    memory = nullptr;
    mayWriteBack = false;
    f = memoryCopy(nullptr, memory);
  }
  sqlite3_close(file);
  if (f || adopt(impl, memory)) {
    if (f) sqlite3_close(memory);
    return false;
  }
  impl.held = true;
  impl.mayWriteBack = mayWriteBack;
  setProblem(impl, reason);
  return true;
}

// While held: tries to put the memory copy back into the file and serve from the file again.
// Not held but with a failed write behind it: tries a small write (the file's mark) instead.
void tryWriteBack(Impl& impl) {
  if (!impl.held && !impl.problem.empty() && impl.db) {
    const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId);
    if (!pragma(impl.db, mark.c_str(), nullptr)) setProblem(impl, "");
    return;
  }
  if (!impl.held || !impl.mayWriteBack) return;
  sqlite3* file = nullptr;
  auto f = openDb(impl.path, Access::ReadWrite, file);
  int rc = f ? f->code : copyDatabase(file, impl.db);
  if (!f && rc != SQLITE_OK) f = fail(file, rc, "writing the held copy back");
  if (f) {
    setProblem(impl, playerReason(f->code, f->sysErrno, impl.path));
    sqlite3_close(file);
    return;
  }
  sqlite3* memory = impl.db;
  impl.db = nullptr;
  if (auto g = adopt(impl, file)) {
    // Cannot happen with a file that just passed openDb; keep serving the memory copy.
    log("Key-value store " + impl.name + ": " + oneLine(g->reason));
    adopt(impl, memory);
    return;
  }
  sqlite3_close(memory);
  impl.held = false;
  setProblem(impl, "");
  log("Key-value store " + impl.name + ": writes reach the file again");
}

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
