/*
 * Puts a SQLite VFS over the default one. faultVfsName registers it once; SQLite then opens files
 * through fxOpen, which places a small wrapper in front of the default VFS's own file object and
 * installs kFaultIo, so later calls on that file arrive at the fx functions. These forward to the
 * real file, but open, read, write and sync first look at the current storage fault and may answer
 * with an error instead. The errno acted out is kept per thread for systemErrno.
 */
#include "engine/io/storage_fault_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>

#include "engine/io/storage_fault.h"

namespace engine {

namespace {

// SQLite allocates the block and knows it only as a sqlite3_file, so base must stay the first
// member for the casts to hold. real points just past this struct in the same block and is not
// freed separately.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_vfs* realVfs() { return sqlite3_vfs_find(nullptr); }

// The errno of the last failure the seam acted out, since SQLite asks the real file for its own.
thread_local int tFaultErrno = 0;
int faulted(int err, int rc) {
  tFaultErrno = errno = err;
  return rc;
}
sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

int fxClose(sqlite3_file* f) {
  auto* r = realOf(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
// Only IoError stops a read: a full or read-only disk can still be read.
int fxRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  if (storageFault() == StorageFault::IoError) {
    return faulted(EIO, SQLITE_IOERR_READ);
  }
  return realOf(f)->pMethods->xRead(realOf(f), buf, n, off);
}
// ReadOnly and IoError give SQLite the same code; the errno kept by faulted, EROFS or EIO, is what
// tells them apart afterwards.
int fxWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  switch (storageFault()) {
    case StorageFault::ReadOnly:
      // A file opened before the disk turned read-only.
      return faulted(EROFS, SQLITE_IOERR_WRITE);
    case StorageFault::DiskFull:
      return faulted(ENOSPC, SQLITE_FULL);
    case StorageFault::IoError:
      return faulted(EIO, SQLITE_IOERR_WRITE);
    default:
      return realOf(f)->pMethods->xWrite(realOf(f), buf, n, off);
  }
}
int fxTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int fxSync(sqlite3_file* f, int flags) {
  if (storageFault() == StorageFault::IoError) {
    return faulted(EIO, SQLITE_IOERR_FSYNC);
  }
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fxFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int fxLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int fxUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int fxCheckReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int fxFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int fxSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fxDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int fxShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int fxShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fxShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int fxShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }

// Version 2 covers the shared-memory calls that WAL mode needs and ends before xFetch and
// xUnfetch, hence the two nulls. Without those SQLite does not memory-map the file, so its reads
// go through fxRead, where a fault can act.
const sqlite3_io_methods kFaultIo = {
    2,           fxClose,     fxRead,         fxWrite,  fxTruncate,  fxSync,      fxFileSize,
    fxLock,      fxUnlock,    fxCheckReserved, fxFileControl, fxSectorSize, fxDevice, fxShmMap,
    fxShmLock,   fxShmBarrier, fxShmUnmap,     nullptr,  nullptr,
};

int fxOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* ff = reinterpret_cast<FaultFile*>(f);
  // SQLite calls xClose only on a file whose pMethods is set, so it stays null until the real open
  // has succeeded.
  ff->base.pMethods = nullptr;
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  ff->real->pMethods = nullptr;
  if (storageFault() == StorageFault::ReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
    // As on a read-only mount: an existing database opens for reading, nothing can be created.
    int exists = 0;
    if (name) realVfs()->xAccess(realVfs(), name, SQLITE_ACCESS_EXISTS, &exists);
    // A main database asked for with READWRITE and CREATE goes on as READONLY if it exists. A
    // journal is refused even if it exists, and so is a temporary file, whose null name leaves
    // exists at 0.
    if (!(flags & SQLITE_OPEN_MAIN_DB) || !exists) {
      return faulted(EROFS, SQLITE_CANTOPEN);
    }
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  const int rc = realVfs()->xOpen(realVfs(), name, ff->real, flags, outFlags);
  if (rc == SQLITE_OK) ff->base.pMethods = &kFaultIo;
  return rc;
}

// The fv functions pass realVfs() on, not the VFS they were given, because the default one's
// methods may read their own data from that argument.
int fvDelete(sqlite3_vfs*, const char* name, int sync) { return realVfs()->xDelete(realVfs(), name, sync); }
int fvAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return realVfs()->xAccess(realVfs(), name, flags, out);
}
int fvFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return realVfs()->xFullPathname(realVfs(), name, n, out);
}
void* fvDlOpen(sqlite3_vfs*, const char* name) { return realVfs()->xDlOpen(realVfs(), name); }
void fvDlError(sqlite3_vfs*, int n, char* out) { realVfs()->xDlError(realVfs(), n, out); }
void (*fvDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return realVfs()->xDlSym(realVfs(), h, sym); }
void fvDlClose(sqlite3_vfs*, void* h) { realVfs()->xDlClose(realVfs(), h); }
int fvRandomness(sqlite3_vfs*, int n, char* out) { return realVfs()->xRandomness(realVfs(), n, out); }
int fvSleep(sqlite3_vfs*, int us) { return realVfs()->xSleep(realVfs(), us); }
int fvCurrentTime(sqlite3_vfs*, double* t) { return realVfs()->xCurrentTime(realVfs(), t); }
int fvGetLastError(sqlite3_vfs*, int n, char* out) { return realVfs()->xGetLastError(realVfs(), n, out); }
int fvCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return realVfs()->xCurrentTimeInt64(realVfs(), t); }

}  // namespace

// Call this on the thread where the failure happened, since the acted-out errno is thread-local. A
// null db gives 0 when no acted-out errno applies.
int systemErrno(sqlite3* db) {
  if (storageFault() != StorageFault::None && tFaultErrno != 0) return tFaultErrno;
  return db ? sqlite3_system_errno(db) : 0;
}

const char* faultVfsName() {
  // Static because SQLite keeps the pointer it is given at registration and does not copy the
  // struct.
  static sqlite3_vfs vfs;
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* base = realVfs();
    vfs.iVersion = 2;
    // Room for the wrapper and the real file behind it: with a 16-byte wrapper and a 120-byte real
    // file SQLite allocates 136 bytes, and fxOpen puts the real one at offset 16.
    vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = "tessera-faults";
    vfs.xOpen = fxOpen;
    vfs.xDelete = fvDelete;
    vfs.xAccess = fvAccess;
    vfs.xFullPathname = fvFullPathname;
    vfs.xDlOpen = fvDlOpen;
    vfs.xDlError = fvDlError;
    vfs.xDlSym = fvDlSym;
    vfs.xDlClose = fvDlClose;
    vfs.xRandomness = fvRandomness;
    vfs.xSleep = fvSleep;
    vfs.xCurrentTime = fvCurrentTime;
    vfs.xGetLastError = fvGetLastError;
    vfs.xCurrentTimeInt64 = fvCurrentTimeInt64;
    // The 0 keeps this VFS from becoming the default. realVfs() looks the default up on each call,
    // so otherwise this one would forward to itself without end.
    sqlite3_vfs_register(&vfs, 0);
  });
  return vfs.zName;
}

}  // namespace engine
