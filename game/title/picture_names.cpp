#include "game/title/picture_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace game::picture_names {

namespace {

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

std::string field(std::int32_t n, const std::string& key) {
  const auto& all = names().byPicture;
  const auto p = all.find(n);
  if (p == all.end()) return "";
  const auto f = p->second.find(key);
  return f == p->second.end() ? "" : f->second;
}

std::string language(const std::string& country) { return country == "kr" || country == "jp" ? country : "en"; }

std::string folded(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string nameOf(std::int32_t n, const std::string& country) { return field(n, language(country)); }

std::string categoryOf(std::int32_t n) { return field(n, "category"); }

const std::vector<std::string>& categories() { return names().categoryKeys; }

std::string categoryCaption(const std::string& key, const std::string& country) {
  const auto& all = names().categoryCaptions;
  const auto c = all.find(key);
  if (c == all.end()) return key;
  const auto t = c->second.find(language(country));
  return t == c->second.end() ? key : t->second;
}

bool nameHolds(std::int32_t n, const std::string& query, const std::string& country) {
  if (query.empty()) return true;
  const std::string name = nameOf(n, country);
  return !name.empty() && folded(name).find(folded(query)) != std::string::npos;
}

}  // namespace game::picture_names
