#pragma once
// What the player has done, kept in the store: the time spent painting each picture, and the
// totals the title's statistics panel shows (cells painted, time painted, days in a row).
//
// Store keys: "time.<n>" the seconds painted on picture n's present painting (a restart of the
// picture starts it again at 0); "stats.seconds" every second painted, "stats.cells" every cell
// painted right (once per cell and painting: a cell undone and painted again counts once), and
// "stats.day" (the last day painted, days since 1970 in local time), "stats.streak" (days in a
// row up to it) and "stats.bestStreak".
#include <cstdint>
#include <string>

namespace engine {
class KeyValueStore;
}

namespace game {

struct PlayTotals {
  std::int32_t finished[3] = {0, 0, 0};  // finished pictures by size group (small, middle, large)
  std::int32_t pictures[3] = {0, 0, 0};  // pictures in each group
  std::int64_t cells = 0, seconds = 0;
  std::int32_t bestStreak = 0;
};

class PlayStats {
 public:
  explicit PlayStats(engine::KeyValueStore& store) : store_(store) {}

  std::int32_t pictureSeconds(std::int32_t picture) const;
  // Adds painted time and cells (in one transaction); the day's streak follows when `cells` > 0.
  void add(std::int32_t picture, std::int32_t seconds, std::int32_t cells, std::int64_t today);
  // The picture's painting was thrown away: its time starts again (the totals keep it).
  void restartPicture(std::int32_t picture);
  // The totals; the groups' counts from Vars' group lists and cleared marks.
  PlayTotals totals() const;

  static std::string pictureKey(std::int32_t picture) { return "time." + std::to_string(picture); }
  // Days since 1970-01-01 of the local date now.
  static std::int64_t today();
  // Seconds as "m:ss", or "h:mm:ss" from an hour.
  static std::string clock(std::int64_t seconds);

 private:
  engine::KeyValueStore& store_;
};

}  // namespace game
