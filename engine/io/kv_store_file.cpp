// Opening and checking the store's file: the game's own mark, the journal and sync settings, the
// memory copy, and the words the player is given when a file refuses.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/percent_encoding.h"
#include "engine/io/kv_store_db.h"
#include "engine/io/storage_fault.h"
#include "engine/io/storage_fault_vfs.h"

namespace engine::kvdb {

namespace {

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

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT)";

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

}  // namespace

std::optional<OpenFailure> fail(sqlite3* db, int code, std::string_view step) {
  std::string reason(step);
  reason += ": ";
  reason += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return OpenFailure{code, systemErrno(db), false, reason};
}

// Runs a statement and returns its first result column (empty if it gives no row).
std::optional<OpenFailure> pragma(sqlite3* db, const char* sql, std::string* result) {
  std::vector<std::string> rows;
  auto f = column(db, sql, rows);
  if (result) *result = rows.empty() ? "" : rows.front();
  return f;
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

}  // namespace engine::kvdb
