/*
 * Keeps painting time, cell counts and the run of painting days in the key-value store, and turns
 * them into totals and clock text. Each addition reads the stored values, raises them and writes
 * them back in one batch, so time, cells and streak change together. Day numbers are plain counts
 * of local calendar days, which makes "the next day" a simple plus one.
 */
#include "game/state/play_stats.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "game/state/vars.h"

namespace game {

namespace {

constexpr std::int32_t kMax = 2'000'000'000;  // the store's integers are 32 bits

// Sums are made in 64 bits and clamped before narrowing: 1,999,999,990 plus 20 is stored as
// 2,000,000,000 rather than growing on towards overflow.
std::int32_t capped(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, kMax)); }

// Days from the civil date (proleptic Gregorian) to 1970-01-01.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: -1 falls in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months run from March as 0 to February as 11; the unsigned wrap of -3 cancels out in the sum.
  // For 1 April, (153 * 1 + 2) / 5 gives 31, the days of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe is 135080: 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::int32_t PlayStats::pictureSeconds(std::int32_t picture) const {
  return std::max<std::int32_t>(0, store_.getInt(pictureKey(picture)));
}

void PlayStats::add(std::int32_t picture, std::int32_t seconds, std::int32_t cells, std::int64_t day) {
  if (seconds <= 0 && cells <= 0) return;
  engine::KeyValueStore::Batch batch(store_);
  if (seconds > 0) {
    store_.setInt(pictureKey(picture), capped(static_cast<std::int64_t>(pictureSeconds(picture)) + seconds));
    store_.setInt("stats.seconds", capped(store_.getWideInt("stats.seconds") + seconds));
  }
  if (cells > 0) {
    store_.setInt("stats.cells", capped(store_.getWideInt("stats.cells") + cells));
    const std::int64_t last = store_.getWideInt("stats.day");
    // More cells on the same day leave the streak alone. With day 20000 stored and a streak of 4,
    // day 20001 makes it 5 and day 20003 makes it 1.
    if (day != last) {
      // A day after the last one continues the run; a gap (or a clock set back) starts a new one.
      const std::int32_t streak = store_.hasKey("stats.day") && day == last + 1 ? store_.getInt("stats.streak") + 1 : 1;
      store_.setInt("stats.day", capped(day));
      store_.setInt("stats.streak", streak);
      store_.setInt("stats.bestStreak", std::max(streak, store_.getInt("stats.bestStreak")));
    }
  }
  if (!batch.commit()) engine::log("play stats: the time and cells painted could not be stored");
}

void PlayStats::restartPicture(std::int32_t picture) { store_.deleteKey(pictureKey(picture)); }

PlayTotals PlayStats::totals() const {
  PlayTotals t;
  // The order must match the group order of the arrays in PlayTotals.
  const std::vector<std::int32_t>* lists[3] = {&Vars::smallList, &Vars::middleList, &Vars::largeList};
  for (int g = 0; g < 3; ++g) {
    t.pictures[g] = static_cast<std::int32_t>(lists[g]->size());
    // List entries serve as indexes into clearLevels; one outside it still counts as a picture,
    // but not as finished.
    for (std::int32_t i : *lists[g])
      if (i >= 0 && static_cast<std::size_t>(i) < Vars::clearLevels.size() && Vars::clearLevels[static_cast<std::size_t>(i)] != 0)
        ++t.finished[g];
  }
  t.cells = std::max<std::int64_t>(0, store_.getWideInt("stats.cells"));
  t.seconds = std::max<std::int64_t>(0, store_.getWideInt("stats.seconds"));
  t.bestStreak = std::max<std::int32_t>(0, store_.getInt("stats.bestStreak"));
  return t;
}

std::int64_t PlayStats::today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  return daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

std::string PlayStats::clock(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(0, seconds);
  char buf[32];
  // 3725 seconds give "1:02:05" and 65 give "1:05"; the leading part is never padded.
  const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
  else std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
  return buf;
}

}  // namespace game
