/*
 * Keeps the store and the data folder in one service object attached to the engine. The free
 * functions all reach it through data(), which attaches it on first use; a getter that finds its
 * slot empty fills it, and a setter replaces whatever the slot held, which ends any reference a
 * getter gave out before.
 */
#include "engine/io/player_data.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

class PlayerData : public RunService {
 public:
  explicit PlayerData(const Engine& e) : serial_(e.serial()) {}

  KeyValueStore& prefs() {
    if (!prefs_) prefs_ = KeyValueStore::openInMemory();
    return *prefs_;
  }
  DataFolder& folder() {
    if (!folder_) {
      // Serial 3 in process 812 gives tessera-3-812 under the system's temporary directory.
      auto dir = std::filesystem::temp_directory_path() / ("tessera-" + std::to_string(serial_) + "-" + std::to_string(::getpid()));
      log("no data folder was set; using " + dir.string());
      folder_ = std::make_unique<DataFolder>(dir);
    }
    return *folder_;
  }
  void endRun() override {
    // The members are tested directly, since prefs() or folder() would create what was not used
    // during the run.
    if (prefs_) prefs_->retryWrites();
    if (folder_ && !folder_->problem().empty()) folder_->probeWrite();
  }

  std::unique_ptr<KeyValueStore> prefs_;
  std::unique_ptr<DataFolder> folder_;

 private:
  std::uint64_t serial_;
};

PlayerData& data(Engine& e) {
  if (auto* d = e.service<PlayerData>()) return *d;
  return e.attach(std::make_unique<PlayerData>(e));
}

}  // namespace

void setPrefs(Engine& e, std::unique_ptr<KeyValueStore> store) { data(e).prefs_ = std::move(store); }
void setDataFolder(Engine& e, std::unique_ptr<DataFolder> folder) { data(e).folder_ = std::move(folder); }
KeyValueStore& prefs(Engine& e) { return data(e).prefs(); }
DataFolder& dataFolder(Engine& e) { return data(e).folder(); }

}  // namespace engine
