/*
 * Packs a data folder's store keys, paintings, fill logs and own pictures into one checksummed
 * archive, and merges such an archive back into a folder. Writing gathers the entries and seals
 * them with a hash. Restoring parses the whole archive first, then settles the numbers of own
 * pictures, compares paintings, writes the files and commits the store last. The number map from
 * the own-picture step steers the paintings, times and marks handled after it, so these steps
 * cannot be swapped. The two command functions add file access, messages and exit codes.
 */
#include "game/state/backup.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "game/state/item_payments.h"
#include "game/state/own_pictures.h"
#include "game/state/vars.h"

namespace game {

namespace {

// The newline belongs to the magic, so the first line must match whole and parsing goes on right
// at the version line.
constexpr std::string_view kMagic = "TESSERA-PROGRESS\n";
constexpr std::size_t kMaxArchive = 512u << 20;  // far beyond a thousand paintings and pictures
// Bounds a header line, not an entry's content, which is measured by its own length field.
constexpr std::size_t kMaxLine = 512;
const char* const kStoreFile = "prefs.sqlite3";

// The name is the rest of the header line after the second space, so it may itself contain spaces.
struct Entry {
  std::string kind, name;
  std::vector<std::uint8_t> bytes;
};

// Gives lowercase hex, high half of each byte first: 0xA7 becomes "a7", and the 32 bytes make 64
// characters. parse compares this text exactly, so the letter case is part of the format.
std::string sha256(const std::uint8_t* data, std::size_t n) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data, n, md, &len, EVP_sha256(), nullptr) != 1) return "";
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

// Accepts only a text that is a decimal number from end to end; "12x", "+5" and " 5" fail. The
// largest 64-bit value has 19 digits, and from_chars reports those that overflow. A minus sign is
// accepted, so callers that need a positive number check that themselves.
bool number(std::string_view s, std::int64_t& v) {
  if (s.empty() || s.size() > 19) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// "<n>.PNG" or "<n>.FILL" of a picture number n.
bool paintingName(std::string_view name, std::int32_t& n, bool& fill) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  std::int64_t v = 0;
  // A leading zero is refused so that each picture has one spelling: "07.PNG" would otherwise
  // count as picture 7, whose file name is built as "7.PNG".
  if ((ext != "PNG" && ext != "FILL") || !number(name.substr(0, dot), v) || v < 1 || v > kOwnPictureBase + kMaxOwnPictures ||
      name[0] == '0')
    return false;
  n = static_cast<std::int32_t>(v);
  fill = ext == "FILL";
  return true;
}

// "own/<k>.png" of an own picture k.
bool ownName(std::string_view name, std::int32_t& k) {
  if (!name.starts_with("own/") || !name.ends_with(".png")) return false;
  std::int64_t v = 0;
  // The 8 characters taken off are "own/" and ".png": "own/12.png" has 10 characters, which leaves
  // the 2 of "12". For "own/.png" nothing is left and number() refuses it.
  const std::string_view digits = name.substr(4, name.size() - 8);
  if (!number(digits, v) || v < 1 || v > kMaxOwnPictures || digits[0] == '0') return false;
  k = static_cast<std::int32_t>(v);
  return true;
}

// The size is checked against the limit before the buffer is allocated, so an oversized file costs
// no memory. A file that yields fewer bytes than its size promised counts as unreadable.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& p, std::size_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

// The length counts the content only, not the newline after it: kind "int", name "gold" and
// content "250" give "int 3 gold", a newline, "250" and a newline. As the length comes first, the
// content may hold newlines of its own.
void add(std::vector<std::uint8_t>& out, const std::string& kind, const std::string& name, std::string_view bytes) {
  const std::string head = kind + " " + std::to_string(bytes.size()) + " " + name + "\n";
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.push_back('\n');
}

// Copies nothing, so the result is valid only while the vector lives and is not resized.
std::string_view view(const std::vector<std::uint8_t>& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Parses and checks the whole archive; false with `error` for anything that is not a whole,
// unaltered archive of ours.
bool parse(const std::vector<std::uint8_t>& a, std::vector<Entry>& entries, std::string& error) {
  const std::string_view all = view(a);
  if (!all.starts_with(kMagic)) {
    error = "is not a Tessera progress file";
    return false;
  }
  std::size_t pos = kMagic.size();
  // Takes the next line without its newline and moves pos past it; on failure pos stays where it
  // was.
  auto line = [&](std::string_view& out) {
    const std::size_t nl = all.find('\n', pos);
    if (nl == std::string_view::npos || nl - pos > kMaxLine) return false;
    out = all.substr(pos, nl - pos);
    pos = nl + 1;
    return true;
  };
  const std::string damaged = "is damaged or cut short";
  std::string_view l;
  std::int64_t version = 0;
  if (!line(l) || !l.starts_with("version ") || !number(l.substr(8), version) || version < 1) {
    error = damaged;
    return false;
  }
  // Checked ahead of the entries and the checksum, so an archive in a later format gets the advice
  // to update instead of being called damaged.
  if (version > Backup::VERSION) {
    error = "was written by a newer Tessera (version " + std::to_string(version) + "); update the game to read it";
    return false;
  }
  for (;;) {
    // Remembers where the line begins, because the checksum covers the bytes before the "end" line
    // and not that line itself.
    const std::size_t start = pos;
    if (!line(l)) {
      error = damaged;
      return false;
    }
    if (l.starts_with("end ")) {
      // The end line must also be the last thing in the archive; bytes after it are refused
      // although the hash does not cover them.
      if (pos != all.size() || l.substr(4) != sha256(a.data(), start)) {
        error = damaged;
        return false;
      }
      return true;
    }
    // If there is no first space, s2 becomes npos as well, so the one test of s2 below covers
    // both.
    const auto s1 = l.find(' '), s2 = s1 == std::string_view::npos ? s1 : l.find(' ', s1 + 1);
    std::int64_t len = 0;
    // The extra 1 is the newline that closes the entry, so reading it after the content cannot run
    // past the end of the archive.
    if (s2 == std::string_view::npos || !number(l.substr(s1 + 1, s2 - s1 - 1), len) || len < 0 ||
        static_cast<std::size_t>(len) + 1 > all.size() - pos) {
      error = damaged;
      return false;
    }
    Entry e{std::string(l.substr(0, s1)), std::string(l.substr(s2 + 1)), {}};
    e.bytes.assign(a.begin() + static_cast<std::ptrdiff_t>(pos), a.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<std::size_t>(len)));
    pos += static_cast<std::size_t>(len);
    if (all[pos++] != '\n' || e.name.empty()) {
      error = damaged;
      return false;
    }
    std::int32_t n = 0;
    bool fill = false;
    std::int64_t v = 0;
    bool ok = false;
    // Every entry is checked by its kind here, so restore can use numbers and pictures without
    // checking them again. An unknown kind, or a file name of neither form, leaves ok false and
    // refuses the whole archive.
    if (e.kind == "int") ok = number(view(e.bytes), v);
    else if (e.kind == "text") ok = true;
    else if (e.kind == "file" && paintingName(e.name, n, fill))
      ok = fill ? e.bytes.size() >= 8 && view(e.bytes).starts_with("TFL1") : engine::decodePng(e.bytes).has_value();
    else if (e.kind == "file" && ownName(e.name, n)) ok = engine::decodePng(e.bytes).has_value();
    if (!ok) {
      error = damaged + " (its entry \"" + e.name + "\" cannot be read)";
      return false;
    }
    entries.push_back(std::move(e));
  }
}

// Counts the pixels that are not fully transparent. A picture that cannot be decoded gives -1, so
// in restore a broken painting in the folder loses even to an empty one from the archive.
int paintedCells(const std::vector<std::uint8_t>& png) {
  auto t = engine::decodePng(png);
  if (!t) return -1;
  int n = 0;
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) n += t->getPixel(x, y).a > 0 ? 1 : 0;
  return n;
}

std::vector<std::int64_t> clearFlags(const std::string& text) {
  std::vector<std::int64_t> out;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) break;  // the part after the last comma is no entry
    std::int64_t v = 0;
    // An unreadable part still takes its place as 0, since a flag's position says what it belongs
    // to.
    out.push_back(number(rest.substr(0, comma), v) ? v : 0);
    rest.remove_prefix(comma + 1);
  }
  return out;
}

// Takes the larger flag at each position, with the shorter list padded by zeros: "1,0," and
// "0,1,1," give "1,1,1,". The comma after the last flag is needed, because clearFlags ignores what
// follows the last comma.
std::string mergeClears(const std::string& mine, const std::string& theirs) {
  auto a = clearFlags(mine);
  const auto b = clearFlags(theirs);
  if (b.size() > a.size()) a.resize(b.size(), 0);
  for (std::size_t i = 0; i < b.size(); ++i) a[i] = std::max(a[i], b[i]);
  std::string s;
  for (auto f : a) s += std::to_string(f) + ",";
  return s;
}

}  // namespace

std::vector<std::uint8_t> Backup::write(const std::filesystem::path& dataDir) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  const std::string version = "version " + std::to_string(VERSION) + "\n";
  out.insert(out.end(), version.begin(), version.end());
  if (auto store = engine::KeyValueStore::open(dataDir / kStoreFile)) {
    for (const auto& e : store->entries()) {
      if (e.key == ITEM_PAYMENTS_KEY) continue;
      if (e.integer) add(out, "int", e.key, std::to_string(*e.integer));
      if (e.text) add(out, "text", e.key, *e.text);
    }
  }
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& d : std::filesystem::directory_iterator(dataDir, ec)) {
    std::int32_t n = 0;
    bool fill = false;
    if (const std::string name = d.path().filename().string(); paintingName(name, n, fill)) files.push_back(name);
  }
  // With the error code passed in, a missing "own" folder gives an empty loop instead of an
  // exception.
  for (const auto& d : std::filesystem::directory_iterator(dataDir / "own", ec)) {
    std::int32_t k = 0;
    if (const std::string name = "own/" + d.path().filename().string(); ownName(name, k)) files.push_back(name);
  }
  // Directory order is unspecified; sorting makes the order of the file entries depend on their
  // names alone.
  std::sort(files.begin(), files.end());
  for (const auto& name : files)
    if (auto bytes = readFile(dataDir / name, kMaxArchive)) add(out, "file", name, view(*bytes));
  // The hash is taken before this line is appended, so it covers just what parse hashes again.
  const std::string end = "end " + sha256(out.data(), out.size()) + "\n";
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

std::optional<RestoreReport> Backup::restore(const std::vector<std::uint8_t>& archive, const std::filesystem::path& dataDir,
                                             std::string& error) {
  std::vector<Entry> entries;
  if (archive.size() > kMaxArchive) {
    error = "is too large to be a Tessera progress file";
    return std::nullopt;
  }
  if (!parse(archive, entries, error)) return std::nullopt;
  auto store = engine::KeyValueStore::open(dataDir / kStoreFile);
  if (!store) {
    error = "cannot be restored: the data folder's store cannot be opened";
    return std::nullopt;
  }
  engine::DataFolder folder(dataDir);
  RestoreReport report;

  // Own pictures first: the numbers the archive's other entries use may change.
  std::map<std::int32_t, std::int32_t> renumber;
  std::set<std::int32_t> used;
  std::map<std::string, std::int32_t> local;  // the folder's own pictures by their bytes
  for (int n : OwnPictures(dataDir).numbers()) {
    used.insert(n - kOwnPictureBase);
    if (auto b = readFile(dataDir / ("own/" + std::to_string(n - kOwnPictureBase) + ".png"), kMaxArchive))
      local.emplace(std::string(view(*b)), n - kOwnPictureBase);
  }
  // Without this a moved picture could take a number the archive needs later. If the folder has
  // another picture 1 and the archive brings 1 and 2, its 1 goes to 3 and its 2 keeps its number.
  for (const Entry& e : entries) {
    std::int32_t k = 0;
    if (e.kind == "file" && ownName(e.name, k)) used.insert(k);  // the archive's own numbers are taken too
  }
  // Writes are only collected here, so running out of numbers below still returns before a file is
  // touched. They point into entries, which must not change until they are done.
  std::vector<std::pair<std::string, const Entry*>> writes;
  for (const Entry& e : entries) {
    std::int32_t k = 0;
    if (e.kind != "file" || !ownName(e.name, k)) continue;
    // The same picture under any number here is that picture (a second restore adds nothing).
    if (auto same = local.find(std::string(view(e.bytes))); same != local.end()) {
      if (same->second != k) renumber[kOwnPictureBase + k] = kOwnPictureBase + same->second;
      continue;
    }
    const auto mine = readFile(dataDir / e.name, kMaxArchive);
    std::int32_t to = k;
    if (mine) {
      // Looks for the lowest number used by neither side and claims it at once, so the next moved
      // picture gets another.
      to = 1;
      while (used.contains(to) && to <= kMaxOwnPictures) ++to;
      if (to > kMaxOwnPictures) {
        error = "cannot be restored: there is no room for its own pictures (at most " + std::to_string(kMaxOwnPictures) + ")";
        return std::nullopt;
      }
      used.insert(to);
      renumber[kOwnPictureBase + k] = kOwnPictureBase + to;
    }
    writes.emplace_back("own/" + std::to_string(to) + ".png", &e);
    ++report.ownPicturesAdded;
  }
  // Takes full picture numbers, with kOwnPictureBase included for own pictures; a number that was
  // not moved comes back unchanged.
  auto remap = [&](std::int32_t n) {
    auto it = renumber.find(n);
    return it == renumber.end() ? n : it->second;
  };

  // Paintings: the more painted one wins, its fill log with it.
  std::map<std::int32_t, const Entry*> fills;
  // Keyed by the archive's numbers, so the lookup further down uses n and not the renumbered one.
  for (const Entry& e : entries) {
    std::int32_t n = 0;
    bool fill = false;
    if (e.kind == "file" && paintingName(e.name, n, fill) && fill) fills[n] = &e;
  }
  std::vector<std::string> removals;
  for (const Entry& e : entries) {
    std::int32_t n = 0;
    bool fill = false;
    if (e.kind != "file" || !paintingName(e.name, n, fill) || fill) continue;
    const std::int32_t to = remap(n);
    const std::string name = std::to_string(to) + ".PNG";
    const auto mine = readFile(dataDir / name, kMaxArchive);
    // The comparison is made under the number the picture has in this folder, so a moved picture
    // is not measured against a different one's painting.
    if (mine && paintedCells(*mine) >= paintedCells(e.bytes)) {
      ++report.paintingsKept;
      continue;
    }
    writes.emplace_back(name, &e);
    // A painting taken without a log must not keep the folder's old log, which records how the
    // replaced painting was made.
    if (auto f = fills.find(n); f != fills.end()) writes.emplace_back(std::to_string(to) + ".FILL", f->second);
    else removals.push_back(std::to_string(to) + ".FILL");
    ++report.paintingsTaken;
  }

  for (const auto& [name, e] : writes) {
    if (name.starts_with("own/")) {
      std::error_code ec;
      std::filesystem::create_directories(dataDir / "own", ec);
      // Own pictures are written whole beside the old and renamed into place, as the folder does.
      const auto tmp = dataDir / (name + ".restore");
      std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
      o.write(reinterpret_cast<const char*>(e->bytes.data()), static_cast<std::streamsize>(e->bytes.size()));
      o.close();
      std::filesystem::rename(tmp, dataDir / name, ec);
      if (!o || ec) {
        error = "could not be restored completely: " + name + " cannot be written";
        return std::nullopt;
      }
    } else if (!folder.replaceAtomically(name, e->bytes)) {
      error = "could not be restored completely: " + name + " cannot be written";
      return std::nullopt;
    }
  }
  // Old logs go only after all new files are in place; a failed write above returns with them
  // still there.
  for (const auto& name : removals)
    if (folder.exists(name)) folder.remove(name);

  // The store, in one transaction.
  std::map<std::string, engine::KeyValueStore::Entry> mine;
  for (auto& e : store->entries()) mine[e.key] = e;
  engine::KeyValueStore::Batch batch(*store);
  for (const Entry& e : entries) {
    if (e.kind == "file" || e.name == ITEM_PAYMENTS_KEY) continue;
    std::string key = e.name;
    // Times are stored under the picture's number, so an own picture that moved from 1 to 3 has
    // its time merged into the key of 3.
    if (std::int64_t n = 0; key.starts_with("time.") && number(std::string_view(key).substr(5), n))
      key = "time." + std::to_string(remap(static_cast<std::int32_t>(n)));
    const auto have = mine.find(key);
    if (e.kind == "int") {
      std::int64_t v = 0;
      number(view(e.bytes), v);
      // setInt stores 32 bits while the archive may carry 64, so larger values are held at the
      // limit instead of wrapping round.
      v = std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX);
      if (have != mine.end() && have->second.integer && *have->second.integer >= v) continue;
      store->setInt(key, static_cast<std::int32_t>(v));
      ++report.keysChanged;
      continue;
    }
    const std::string theirs(view(e.bytes));
    const std::string ours = have != mine.end() && have->second.text ? *have->second.text : "";
    std::string merged = ours;
    if (key == "clears") {
      merged = mergeClears(ours, theirs);
    } else if (key == "ownClears") {
      // Only the archive's numbers are remapped, as the folder's are already right. The set drops
      // duplicates and puts the numbers in ascending order.
      std::set<std::int32_t> all;
      for (auto n : Vars::parseNumbers(ours)) all.insert(n);
      for (auto n : Vars::parseNumbers(theirs)) all.insert(remap(n));
      merged.clear();
      for (auto n : all) merged += std::to_string(n) + ",";
    } else if (have == mine.end() || !have->second.text) {
      merged = theirs;
    }
    // Leaves an unchanged text alone, so keysChanged counts real changes; a key the folder lacks
    // is written even when its text is empty.
    if (have != mine.end() && have->second.text && merged == ours) continue;
    store->setString(key, merged);
    ++report.keysChanged;
  }
  // The store comes after the files, so when a file cannot be written no key has been changed for
  // it.
  if (!batch.commit()) {
    error = "could not be restored completely: the store cannot be written (" + store->problem() + ")";
    return std::nullopt;
  }
  return report;
}

int Backup::backupCommand(const std::filesystem::path& file, const std::filesystem::path& dataDir, std::ostream& out,
                          std::ostream& err) {
  const auto bytes = write(dataDir);
  // The archive is written beside the target and renamed over it, so an earlier backup stays until
  // the new one has been written. The inner block closes the stream before the rename.
  auto tmp = file;
  tmp += ".tmp";
  std::error_code ec;
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!o) {
      err << "tessera: " << file.string() << " cannot be written\n";
      std::filesystem::remove(tmp, ec);
      return 1;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    err << "tessera: " << file.string() << " cannot be written: " << ec.message() << "\n";
    std::filesystem::remove(tmp, ec);
    return 1;
  }
  out << "Wrote your progress to " << file.string() << " (" << bytes.size() << " bytes)\n";
  return 0;
}

int Backup::restoreCommand(const std::filesystem::path& file, const std::filesystem::path& dataDir, std::ostream& out,
                           std::ostream& err) {
  const auto bytes = readFile(file, kMaxArchive);
  if (!bytes) {
    err << "tessera: " << file.string() << " cannot be read\n";
    return 1;
  }
  std::string error;
  const auto r = restore(*bytes, dataDir, error);
  if (!r) {
    engine::log("restore: " + file.string() + " " + error);
    // The wording carries meaning: restore begins its message this way once writing has started,
    // and its earlier refusals begin differently. A new error message there has to keep to this,
    // or the player is told the wrong thing about the folder.
    const bool partly = error.starts_with("could not be restored completely");
    err << "tessera: " << file.string() << " " << error << (partly ? "\n" : "; nothing was changed\n");
    return 1;
  }
  out << "Restored your progress from " << file.string() << ": " << r->paintingsTaken << " paintings taken, "
      << r->paintingsKept << " kept (more painted here), " << r->ownPicturesAdded << " own pictures added\n";
  return 0;
}

}  // namespace game
