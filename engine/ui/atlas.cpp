/*
 * Builds a sprite atlas from a JSON index and the page images beside it, refusing the whole index
 * at the first thing wrong. load checks the size and reads the file, then parse decodes the pages
 * and checks the sprites against them; a failure comes back as null with a message naming the
 * spot. main and checkMain share one atlas, loaded when either is first called.
 */
#include "engine/ui/atlas.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/gfx/png.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

using nlohmann::json;

// An index larger than this is not an atlas (ours is a few tens of kilobytes).
constexpr std::uintmax_t kMaxIndexBytes = 16u << 20;

const char* typeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "true or false";
    case json::value_t::string: return "a text";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a fraction";
    default: return "a number";
  }
}

// The sprite's name as the message shows it: quoted, cut short, control bytes escaped.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  // Control bytes and quotes become '?', and a name of 70 bytes shows its first 60 followed by
  // dots.
  for (char c : name.substr(0, 60)) out += (static_cast<unsigned char>(c) < 0x20 || c == '"') ? '?' : c;
  return out + (name.size() > 60 ? "...\"" : "\"");
}

// A whole number in [lo, hi] at j[key]; `fallback` when the key is absent and `optional`.
bool wholeNumber(const json& j, const char* key, int lo, int hi, bool optional, int fallback, int& out,
                 const std::string& where, std::string& error) {
  if (!j.contains(key)) {
    if (optional) {
      out = fallback;
      return true;
    }
    error = where + "." + key + ": missing";
    return false;
  }
  const json& v = j.at(key);
  // 1.0 is stored as a fraction and refused, even though its value is whole.
  if (!v.is_number_integer() && !v.is_number_unsigned()) {
    error = where + "." + key + ": expected a whole number, found " + typeName(v);
    return false;
  }
  // An unsigned value may be too large for long long, so it is capped at 2^40 first. That is still
  // above any int limit, so the range test refuses it all the same.
  const auto n = v.is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1ull << 40))
                                        : v.get<long long>();
  if (n < lo || n > hi) {
    error = where + "." + key + ": " + std::to_string(n) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
    return false;
  }
  out = static_cast<int>(n);
  return true;
}

bool plainFileName(const std::string& name) {
  // The explicit length 3 keeps the null byte in the set; without it the string would end at the
  // backslash and a name holding a null would pass.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

std::shared_ptr<Atlas> Atlas::parse(std::string_view text, const std::filesystem::path& dir, std::string& error) {
  // The last argument turns exceptions off, so a syntax error gives a discarded value.
  const json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return nullptr;
  }
  if (!j.is_object()) {
    error = std::string("expected an object, found ") + typeName(j);
    return nullptr;
  }
  // An empty list is refused because a sprite without a page key falls back to page 0, which must
  // exist.
  if (!j.contains("pages") || !j.at("pages").is_array() || j.at("pages").empty()) {
    error = "pages: expected a list of page image names";
    return nullptr;
  }
  if (!j.contains("sprites") || !j.at("sprites").is_object()) {
    error = "sprites: expected an object of sprites by name";
    return nullptr;
  }
  auto atlas = std::make_shared<Atlas>();
  const json& pages = j.at("pages");
  // The pages come before the sprites, whose checks need the number of pages and their sizes.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string where = "pages[" + std::to_string(i) + "]";
    if (!pages[i].is_string()) {
      error = where + ": expected a file name, found " + typeName(pages[i]);
      return nullptr;
    }
    const std::string file = pages[i].get<std::string>();
    if (!plainFileName(file)) {
      error = where + ": " + quoted(file) + " is not a file name beside the index";
      return nullptr;
    }
    auto tex = loadPngFile(dir / file);
    if (!tex) {
      error = where + ": " + quoted(file) + " is missing or does not decode";
      return nullptr;
    }
    atlas->pages_.push_back(std::make_shared<Texture>(std::move(*tex)));
  }
  // Bounds each number at 65536, so x + w is at most 131072 and cannot overflow an int.
  constexpr int kMax = 1 << 16;
  for (const auto& [name, s] : j.at("sprites").items()) {
    const std::string where = "sprites." + quoted(name);
    if (!s.is_object()) {
      error = where + ": expected an object, found " + typeName(s);
      return nullptr;
    }
    AtlasSprite sp;
    // The chain stops at the first failure, so the message names that field.
    if (!wholeNumber(s, "page", 0, static_cast<int>(atlas->pages_.size()) - 1, true, 0, sp.page, where, error) ||
        !wholeNumber(s, "x", 0, kMax, false, 0, sp.x, where, error) ||
        !wholeNumber(s, "y", 0, kMax, false, 0, sp.y, where, error) ||
        !wholeNumber(s, "w", 0, kMax, false, 0, sp.w, where, error) ||
        !wholeNumber(s, "h", 0, kMax, false, 0, sp.h, where, error)) {
      return nullptr;
    }
    const Texture& page = *atlas->pages_[static_cast<std::size_t>(sp.page)];
    // Touching the edge is allowed: x 96 with w 32 fits a page 128 wide.
    if (sp.x + sp.w > page.width() || sp.y + sp.h > page.height()) {
      error = where + ": the rectangle " + std::to_string(sp.w) + "x" + std::to_string(sp.h) + " at " +
              std::to_string(sp.x) + "," + std::to_string(sp.y) + " lies outside its " + std::to_string(page.width()) +
              "x" + std::to_string(page.height()) + " page";
      return nullptr;
    }
    if (s.contains("border")) {
      const json& b = s.at("border");
      if (!b.is_array() || b.size() != 4) {
        error = where + ".border: expected a list of four insets (left, bottom, right, top)";
        return nullptr;
      }
      static const char* const kSides[] = {"left", "bottom", "right", "top"};
      for (int i = 0; i < 4; ++i) {
        // wholeNumber looks values up by key, so each inset is wrapped in a small object and the
        // message can name its side. Odd indices are bottom and top and are limited by the height,
        // even ones by the width.
        const json side = {{kSides[i], b[static_cast<std::size_t>(i)]}};
        if (!wholeNumber(side, kSides[i], 0, i % 2 ? sp.h : sp.w, false, 0, sp.border[i], where + ".border", error))
          return nullptr;
      }
      // Each inset fits by itself, but opposite ones must also fit together: 20 and 20 on a sprite
      // 32 wide fail, 16 and 16 pass.
      if (sp.border[0] + sp.border[2] > sp.w || sp.border[1] + sp.border[3] > sp.h) {
        error = where + ".border: the insets are wider or taller than the sprite";
        return nullptr;
      }
    }
    atlas->sprites_[name] = sp;
  }
  return atlas;
}

std::shared_ptr<Atlas> Atlas::load(const std::string& jsonPath, std::string* error) {
  std::string why;
  std::shared_ptr<Atlas> atlas;
  std::error_code ec;
  const auto size = std::filesystem::file_size(jsonPath, ec);
  if (ec) {
    why = "cannot be read: " + ec.message();
  } else if (size > kMaxIndexBytes) {
    why = "is " + std::to_string(size) + " bytes, too large for an atlas index";
  } else {
    std::ifstream in(jsonPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without reaching its end.
    if (!in && !in.eof()) why = "cannot be read";
    else atlas = parse(text, std::filesystem::path(jsonPath).parent_path(), why);
  }
  // Both kinds of failure meet here, so the path is put in front and the message logged once,
  // whether or not the caller passed an error pointer.
  if (!atlas) {
    why = jsonPath + ": " + why;
    log("atlas index is not valid: " + why);
    if (error) *error = why;
  }
  return atlas;
}

namespace {
// The message is kept beside the atlas, so checkMain can still report it long after the load.
struct MainAtlas {
  std::shared_ptr<Atlas> atlas;
  std::string error;
};
MainAtlas& mainAtlas() {
  // A function's static is set up once, even if several threads arrive together, so the index is
  // not read again after a failure.
  static MainAtlas m = [] {
    MainAtlas made;
    made.atlas = Atlas::load((Resources::root() / "ui" / "atlas.json").string(), &made.error);
    // An empty atlas stands in after a failed load, so main has something to refer to and find
    // returns null for every name; error stays set.
    if (!made.atlas) made.atlas = std::make_shared<Atlas>();
    return made;
  }();
  return m;
}
}  // namespace

Atlas& Atlas::main() { return *mainAtlas().atlas; }

// Loads the atlas if main has not yet done so. load writes a message on each failure, so an empty
// one means success.
bool Atlas::checkMain(std::string& error) {
  error = mainAtlas().error;
  return error.empty();
}

// The result points into the atlas's own map, so it must not outlive the atlas, and callers have
// to test it for null.
const AtlasSprite* Atlas::find(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace engine
