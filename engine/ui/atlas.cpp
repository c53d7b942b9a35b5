#include "engine/ui/atlas.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/gfx/png.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace engine {

std::shared_ptr<Atlas> Atlas::load(const std::string& jsonPath) {
  std::ifstream in(jsonPath);
  if (!in) {
    log("atlas not found: " + jsonPath);
    return nullptr;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("pages") || !j.contains("sprites")) {
    log("atlas index is not valid: " + jsonPath);
    return nullptr;
  }
  auto atlas = std::make_shared<Atlas>();
  auto dir = std::filesystem::path(jsonPath).parent_path();
  for (const auto& page : j["pages"]) {
    if (!page.is_string()) continue;
    auto tex = loadPngFile(dir / page.get<std::string>());
    atlas->pages_.push_back(tex ? std::make_shared<Texture>(std::move(*tex)) : std::make_shared<Texture>());
  }
  for (const auto& [name, s] : j["sprites"].items()) {
    if (!s.is_object()) continue;
    AtlasSprite sp;
    sp.page = s.value("page", 0);
    sp.x = s.value("x", 0);
    sp.y = s.value("y", 0);
    sp.w = s.value("w", 0);
    sp.h = s.value("h", 0);
    if (s.contains("border") && s["border"].is_array() && s["border"].size() == 4)
      for (int i = 0; i < 4; ++i) sp.border[i] = s["border"][static_cast<std::size_t>(i)].is_number_integer() ? s["border"][static_cast<std::size_t>(i)].get<int>() : 0;
    if (sp.page < 0 || sp.page >= static_cast<int>(atlas->pages_.size())) continue;
    atlas->sprites_[name] = sp;
  }
  return atlas;
}

Atlas& Atlas::main() {
  static std::shared_ptr<Atlas> atlas = [] {
    auto a = load((Resources::root() / "ui" / "atlas.json").string());
    return a ? a : std::make_shared<Atlas>();
  }();
  return *atlas;
}

const AtlasSprite* Atlas::find(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace engine
