#include "game/title/picture_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <string_view>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace game::picture_names {

namespace {

// The category keys are also held in a vector because std::map sorts its keys and would lose the
// file's order.
struct Names {
  std::map<std::int32_t, std::map<std::string, std::string>> byPicture;  // language -> name, "category"
  std::vector<std::string> categoryKeys;
  std::map<std::string, std::map<std::string, std::string>> categoryCaptions;
};

Names read(const std::filesystem::path& root) {
    Names out;
    const auto file = root / "LEVEL" / "names.json";
    const auto unread = [&](const std::string& why) {
      engine::log("picture names could not be read from " + file.string() + " (" + why + "); pictures show no names");
      return out;
    };
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) return unread("it is not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return unread(std::string("it cannot be opened: ") + std::strerror(errno));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unread(std::string("it cannot be read: ") + std::strerror(errno));
    nlohmann::ordered_json data;
    try {
      data = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
      // Where, not what: the bytes around a fault may be anything.
      return unread("it is not JSON: the fault is at byte " + std::to_string(e.byte) + " of " + std::to_string(text.size()));
    }
    if (!data.is_object()) return unread("it is not a JSON object");
    if (auto c = data.find("categories"); c != data.end() && c->is_object())
      for (const auto& [key, captions] : c->items()) {
        out.categoryKeys.push_back(key);
        if (captions.is_object())
          for (const auto& [cc, caption] : captions.items())
            if (caption.is_string()) out.categoryCaptions[key][cc] = caption.get<std::string>();
      }
    if (auto p = data.find("pictures"); p != data.end() && p->is_object())
      for (const auto& [number, entry] : p->items()) {
        if (!entry.is_object()) continue;
        std::int32_t n = 0;
        try {
          n = std::stoi(number);
        } catch (...) {
          continue;
        }
        for (const auto& [k, v] : entry.items())
          if (v.is_string()) out.byPicture[n][k] = v.get<std::string>();
      }
    return out;
}

// Read again when the assets folder changes (tests move it).
const Names& names() {
  static std::filesystem::path root;
  static Names n;
  if (root != engine::Resources::root() || root.empty()) {
    root = engine::Resources::root();
    n = read(root);
  }
  return n;
}

// Uses find rather than [] so that asking for an unknown picture does not add an empty entry.
std::string field(std::int32_t n, const std::string& key) {
  const auto& all = names().byPicture;
  const auto p = all.find(n);
  if (p == all.end()) return "";
  const auto f = p->second.find(key);
  return f == p->second.end() ? "" : f->second;
}

std::string language(const std::string& country) { return country == "kr" || country == "jp" ? country : "en"; }

// Picture number -> language -> keywords.
using Keywords = std::map<std::int32_t, std::map<std::string, std::vector<std::string>>>;

Keywords readKeywords(const std::filesystem::path& root) {
  Keywords out;
  const auto file = root / "LEVEL" / "keywords.json";
  std::ifstream in(file);
  if (!in) return out;  // a folder of pictures without keywords: names alone are searched
  const auto data = nlohmann::json::parse(in, nullptr, false);
  const auto p = data.is_object() ? data.find("pictures") : data.end();
  if (data.is_discarded() || p == data.end() || !p->is_object()) {
    engine::log("picture keywords could not be read from " + file.string() + "; the search looks at names only");
    return out;
  }
  for (const auto& [number, entry] : p->items()) {
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec != std::errc() || end != number.data() + number.size() || !entry.is_object()) continue;
    for (const auto& [cc, words] : entry.items())
      if (words.is_array())
        for (const auto& w : words)
          if (w.is_string()) out[n][cc].push_back(folded(w.get<std::string>()));
  }
  return out;
}

const Keywords& keywords() {
  static std::filesystem::path root;
  static Keywords k;
  static bool read = false;
  if (!read || root != engine::Resources::root()) {
    root = engine::Resources::root();
    k = readKeywords(root);
    read = true;
  }
  return k;
}

void putUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<char32_t> codePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Half-width katakana U+FF66..U+FF9D as their full-width forms.
constexpr char16_t kHalfKana[] = u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

// Katakana that take the voicing mark (゛) and the half-voicing mark (゜) as the next code point.
bool voiced(char32_t k) { return std::u32string_view(U"カキクケコサシスセソタチツテトハヒフヘホ").find(k) != std::u32string_view::npos; }
bool halfVoiced(char32_t k) { return std::u32string_view(U"ハヒフヘホ").find(k) != std::u32string_view::npos; }

}  // namespace

std::string folded(const std::string& utf8) {
  std::vector<char32_t> cps;
  for (char32_t cp : codePoints(utf8)) {
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
    else if (cp == 0x3000) cp = U' ';
    else if (cp >= 0xFF66 && cp <= 0xFF9D) cp = kHalfKana[cp - 0xFF66];
    else if ((cp == 0xFF9E || cp == 0xFF9F) && !cps.empty()) {
      // A half-width voicing mark joins the kana before it.
      char32_t& k = cps.back();
      if (cp == 0xFF9E && k == U'ウ') k = U'ヴ';
      else if (cp == 0xFF9E && voiced(k)) k += 1;
      else if (cp == 0xFF9F && halfVoiced(k)) k += 2;
      continue;
    }
    if (cp < 0x80) cp = static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
    cps.push_back(cp);
  }
  std::string out;
  for (char32_t cp : cps) putUtf8(out, cp >= 0x30A1 && cp <= 0x30F6 ? cp - 0x60 : cp);  // katakana as hiragana
  return out;
}

std::string nameOf(std::int32_t n, const std::string& country) { return field(n, language(country)); }

std::string categoryOf(std::int32_t n) { return field(n, "category"); }

const std::vector<std::string>& categories() { return names().categoryKeys; }

// An unknown key, or one without a caption in that language, is shown as the key itself, so the
// caller gets some text to show for it.
std::string categoryCaption(const std::string& key, const std::string& country) {
  const auto& all = names().categoryCaptions;
  const auto c = all.find(key);
  if (c == all.end()) return key;
  const auto t = c->second.find(language(country));
  return t == c->second.end() ? key : t->second;
}

// An empty query matches even a picture without a name; any other query leaves nameless pictures
// out.
bool nameHolds(std::int32_t n, const std::string& query, const std::string& country) {
  if (query.empty()) return true;
  const std::string name = nameOf(n, country);
  return !name.empty() && folded(name).find(folded(query)) != std::string::npos;
}

bool matches(std::int32_t n, const std::string& query, const std::string& country) {
  if (nameHolds(n, query, country)) return true;
  const auto& all = keywords();
  const auto p = all.find(n);
  if (p == all.end()) return false;
  const auto words = p->second.find(language(country));
  if (words == p->second.end()) return false;
  const std::string q = folded(query);
  return std::any_of(words->second.begin(), words->second.end(), [&](const std::string& w) { return w.find(q) != std::string::npos; });
}

}  // namespace game::picture_names
