#pragma once
// The one process-wide state record: the player's progress and settings, values computed once per
// run, links to the scene-surviving services, and the picture being coloured. Every screen reads
// and writes it directly; init() loads it once per run from the key-value store.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/texture.h"
#include "game/state/picture.h"

namespace game {

class SoundSource;
class ObjectPool;
class LevelManager;

struct Vars {
  static inline bool isShowAd = false;
  static inline std::int32_t snd = 0;  // 0 sound on, 1 off
  static inline engine::ComponentRef<SoundSource> soundSource;
  static inline engine::ComponentRef<ObjectPool> pool;
  static inline engine::ComponentRef<LevelManager> manager;
  static inline float screenWid = 0;  // 0 until the first screen of the run has started
  static inline std::int32_t maxLevel = 993;
  static inline std::int32_t clearLevel = 0;
  static inline std::vector<std::int32_t> clearLevels{0};
  static inline std::int32_t selectLevel = 0;
  static inline std::string countryCode = "en";
  static inline std::int32_t playTime = 0;
  static inline std::int32_t gold = 0;
  static inline std::int32_t clearTime = 0;
  static inline std::vector<std::shared_ptr<engine::Texture>> loadedImg{nullptr};
  static inline std::vector<std::int32_t> smallList, middleList, largeList;
  static inline std::int32_t tapNum = 0;
  static inline std::int32_t smallSelectNum = 0, middleSelectNum = 0, largeSelectNum = 0;
  static inline std::int32_t RBCLICKMAXCOUNT = 100;
  static inline std::int32_t RBCLICKPOINT = 1;
  static inline std::int32_t LEVEL1COMPLETED = 1, LEVEL2COMPLETED = 2, LEVEL3COMPLETED = 3;
  static inline std::shared_ptr<engine::Texture> img;
  static inline ColorGrid colors{1, 1};
  static inline std::vector<Color> pickColor;

  // The player's own pictures (game/state/own_pictures.h), listed after the built-in ones:
  // picture index maxLevel + k is the picture number ownPictures[k]. Their cleared marks are kept
  // under "ownClears" (their numbers, comma separated), so "clears" keeps its maxLevel entries.
  static inline std::vector<std::int32_t> ownPictures;
  static std::int32_t pictureCount() { return maxLevel + static_cast<std::int32_t>(ownPictures.size()); }
  // The picture number at a list index (0 for none) and the index of a number (-1 for none).
  static std::int32_t numberAt(std::int32_t index);
  static std::int32_t indexOf(std::int32_t number);
  // A built-in picture from the assets or an own picture from the data folder; nullptr if missing.
  static std::shared_ptr<engine::Texture> loadPicture(std::int32_t number);
  // Adds an own picture that was just stored, in its size group's list; returns its index.
  static std::int32_t addOwnPicture(std::int32_t number);
  // Forgets an own picture: later indices move down by one in every list that holds indices.
  static void removeOwnPicture(std::int32_t number);

  // Loads stored progress and settings; once per run, by the first screen to start.
  static void init();
  // Marks picture num (1-based) cleared and stores every flag under "clears".
  static void saveClear(std::int32_t num);
  // Loads picture num (1-based) into img, colors and pickColor. A missing picture leaves them
  // empty (0 x 0, no colours) with a log line.
  static void loadImg(std::int32_t num);

  // The "clears" text of the flags, and the flags read back from one (maxLevel entries).
  static std::string clearsText(const std::vector<std::int32_t>& flags);
  static std::vector<std::int32_t> parseClears(const std::string& text, std::int32_t maxLevel);
  // The size group of a picture of `area` cells: 1 small (up to 900), 2 middle (up to 3600), 3 large.
  static std::int32_t groupOfArea(int area) { return area <= 900 ? 1 : area <= 3600 ? 2 : 3; }
  // The "ownClears" text, and the whole numbers of a comma-separated text (others skipped).
  static std::string ownClearsText();
  static std::vector<std::int32_t> parseNumbers(const std::string& text);
  // The gold stored under "gold" (or a stored total like it, named by `what` in the log), brought
  // into 0..2^31-1: a store edited by hand may hold any 64-bit integer. A value out of range is
  // clamped with a log line.
  static std::int32_t storedGold(std::int64_t stored, const char* what = "gold");
  // `have` plus `add` kept in 0..2^31-1, so that gold near the top stays at the top instead of
  // wrapping round to a negative total; what did not fit is said in the log.
  static std::int32_t goldSum(std::int64_t have, std::int64_t add);
  // Vars::gold += amount, through goldSum. The caller stores it.
  static void addGold(std::int64_t amount) { gold = goldSum(gold, amount); }

  // Back to the values before start-up (a new run; tests use it between cases).
  static void reset();
};

}  // namespace game
