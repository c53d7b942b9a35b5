#pragma once
// The persistent key-value store: 32-bit integers and texts under text keys, on SQLite.
// An absent key reads 0 or the empty text. Each write is its own committed transaction, so a kill
// at any moment loses at most the write in progress. Keys and values are bound as parameters.
// Calls may come from any thread; they take turns.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class KeyValueStore {
 public:
  // Opens (creating if needed) the store at path. A file that SQLite cannot open, or that fails
  // its integrity check, is renamed aside to "<name>.corrupt-<YYYYMMDD-HHMMSS>" with a log line
  // and a fresh store starts. Returns nullptr only if even a fresh store cannot be made (logged).
  static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& path);
  // An in-memory store, for tools and tests that need no file.
  static std::unique_ptr<KeyValueStore> openInMemory();
  ~KeyValueStore();

  // An integer and a text under the same key are separate values; setting one leaves the other.
  // Integers are kept as SQLite integers; only setInt writes them, so they fit 32 bits (a value
  // put there by another program is narrowed, not clamped). Failed reads log and give 0 or "".
  std::int32_t getInt(const std::string& key) const;
  std::string getString(const std::string& key) const;
  // True if the key holds an integer or a text.
  bool hasKey(const std::string& key) const;
  // Return false (and log) if the write could not be committed; the old value is then kept.
  bool setInt(const std::string& key, std::int32_t value);
  bool setString(const std::string& key, const std::string& value);
  // Removes both the integer and the text under the key.
  bool deleteKey(const std::string& key);

  // Groups writes into one transaction: while a Batch is open, the writes made through this store
  // commit together at commit(), or none of them does. A Batch ended without commit(), or one in
  // which a write failed, is rolled back with a log line; the values stay as they were before it.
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
