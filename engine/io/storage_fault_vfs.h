#pragma once
// The key-value store's seam for the test fault (storage_fault.h): a SQLite VFS over the default
// one that acts the fault out on every file SQLite opens; with no fault set it only forwards.
struct sqlite3;

namespace engine {

// The VFS's name, for sqlite3_open_v2; registered on first use.
const char* faultVfsName();
// The errno behind db's last failure: the one the fault acted out while one is set, else SQLite's.
int systemErrno(sqlite3* db);

}  // namespace engine
