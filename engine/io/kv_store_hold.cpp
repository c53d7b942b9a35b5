// While the store's file refuses writes, the run is served from a memory copy of it, and every
// later write first tries to put that copy back into the file.
#include <sqlite3.h>

#include <string>

#include "engine/core/log.h"
#include "engine/io/kv_store_db.h"
#include "engine/io/storage_fault.h"

namespace engine::kvdb {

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
bool hold(Impl& impl, sqlite3* file, const std::string& reason, bool mayWriteBack, bool needCopy) {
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

}  // namespace engine::kvdb
