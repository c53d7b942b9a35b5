#pragma once
// The persistent key-value store: 32-bit integers and texts under text keys, on SQLite.
// An absent key reads 0 or the empty text. Each write is its own committed transaction, so a kill
// at any moment loses at most the write in progress. Keys and values are bound as parameters.
// Calls may come from any thread; they take turns.
//
// When the disk refuses writes (full, read-only, failing) the store is "held": the run reads and
// writes a memory copy of the file's content, problem() says why in the player's words, and
// every later write first tries to put the copy back into the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>
#include <optional>
#include <string>

namespace engine {

class KeyValueStore {
 public:
  // Opens (creating if needed) the store at path. Only a file SQLite reports as not a database or
  // damaged (or failing its integrity check), or another program's database, is renamed aside to
  // "<name>.corrupt-<YYYYMMDD-HHMMSS>" with a log line, and a fresh store starts. On any other
  // fault the file is kept: read as it stands where it can be and held (see above); a file that
  // cannot even be read is never written this run, so unread progress is never replaced.
  // Returns nullptr only if not even a memory store can be made (logged).
  static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& path);
  // An in-memory store, for tools and tests that need no file.
  static std::unique_ptr<KeyValueStore> openInMemory();
  ~KeyValueStore();

  // An integer and a text under the same key are separate values; setting one leaves the other.
  // Integers are kept as SQLite integers; only setInt writes them, so they fit 32 bits (a value
  // put there by another program is narrowed, not clamped). Failed reads log and give 0 or "".
  std::int32_t getInt(const std::string& key) const;
  // The stored integer at its full width, for a reader that range-checks what another program
  // may have put there rather than take it narrowed.
  std::int64_t getWideInt(const std::string& key) const;
  // As getWideInt, but nullopt when there is no integer: the key is missing, or its integer holds
  // something else (a text or a real number another program put there, which getWideInt reads as 0
  // or cut short).
  std::optional<std::int64_t> findWideInt(const std::string& key) const;
  std::string getString(const std::string& key) const;
  // True if the key holds an integer or a text.
  bool hasKey(const std::string& key) const;
  // Every key with its integer and its text (either may be absent), in key order: for copying the
  // whole store out (a backup).
  struct Entry {
    std::string key;
    std::optional<std::int64_t> integer;
    std::optional<std::string> text;
  };
  std::vector<Entry> entries() const;
  // Return false (and log) if the write could not be committed to the file. The old value is then
  // kept, except while the store is held, when the run reads back what it wrote.
  bool setInt(const std::string& key, std::int32_t value);
  bool setString(const std::string& key, const std::string& value);
  // Removes both the integer and the text under the key.
  bool deleteKey(const std::string& key);

  // Why writes do not reach the file now ("the disk is full", ...), or empty when they do.
  std::string problem() const;
  // Tries at once to put a held copy back into the file; true when writes reach the file.
  bool retryWrites();

  // Groups writes into one transaction: while a Batch is open, the writes made through this store
  // commit together at commit(), or none of them does. A Batch ended without commit(), or one in
  // which a write failed, is rolled back with a log line; the values stay as they were before it.
  // One the disk refuses (full, read-only, failing) is held instead, as a single write is: the file
  // keeps none of it, the run reads all of it, and all of it reaches the file together later.
  // Other threads' calls wait until the Batch ends. Batches nest: only the outermost one commits.
  class Batch {
   public:
    explicit Batch(KeyValueStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // True if every write of the batch is now committed (for a nested batch: none has failed yet).
    bool commit();

   private:
    KeyValueStore& store_;
    bool done_ = false;
  };

  struct Impl;

 private:
  explicit KeyValueStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
