// The folders of the tree are layers, and an include may only point down (or sideways inside its own
// folder). Engine, from the bottom: core < gfx < io < ui < renderer < platform; the game: state <
// services < {ads, board, reward, studio} < {title, play} < the game's own start (game/game.*);
// app above both; the engine knows nothing of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string group;  // engine, game, app
  std::string name;
  int rank;
};

// The layer of a path relative to the source tree; nullopt outside the layered folders.
std::optional<Layer> layerOf(const std::string& path) {
  auto starts = [&](const char* p) { return path.rfind(p, 0) == 0; };
  // The retained renderer sits above the widgets whatever folder holds it.
  if (starts("engine/renderer/") || starts("engine/gfx/renderer/") || starts("engine/gfx/renderer."))
    return Layer{"engine", "renderer", 4};
  static const std::vector<std::pair<std::string, int>> engine = {{"core", 0}, {"gfx", 1}, {"io", 2},
                                                                  {"ui", 3}, {"platform", 5}};
  static const std::vector<std::pair<std::string, int>> game = {
      {"state", 0}, {"services", 1}, {"ads", 2}, {"board", 2}, {"reward", 2},
      {"studio", 2}, {"title", 3}, {"play", 3}};
  for (const auto& [group, table] : {std::pair{std::string("engine"), &engine}, std::pair{std::string("game"), &game}}) {
    if (!starts((group + "/").c_str())) continue;
    for (const auto& [name, rank] : *table)
      if (starts((group + "/" + name + "/").c_str())) return Layer{group, name, rank};
    if (group == "game" && (path == "game/game.h" || path == "game/game.cpp" || path == "game/settings_keys.cpp"))
      return Layer{"game", "start", 4};
    return Layer{group, "?", -1};
  }
  if (starts("app/")) return Layer{"app", "app", 0};
  return std::nullopt;
}

// "a may include b", or why not.
std::optional<std::string> refusal(const Layer& a, const Layer& b) {
  if (a.group == "engine" && b.group != "engine") return "the engine includes " + b.group;
  if (a.group == "game" && b.group == "app") return "the game includes app";
  if (a.group != b.group) return std::nullopt;
  if (a.rank < 0 || b.rank < 0) return "a folder outside the layers";
  if (b.rank > a.rank) return a.name + " lies below " + b.name;
  if (b.rank == a.rank && a.name != b.name) return a.name + " and " + b.name + " are siblings";
  return std::nullopt;
}

std::vector<std::string> violations(const fs::path& root) {
  std::vector<std::string> out;
  static const std::regex include(R"re(^\s*#\s*include\s+"((engine|game|app)/[^"]+)")re");
  for (const char* top : {"engine", "game", "app"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      const auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string from = fs::relative(e.path(), root).generic_string();
      const auto a = layerOf(from);
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const auto b = layerOf(m[1].str());
        if (!a || !b) continue;
        if (auto why = refusal(*a, *b)) out.push_back(from + ":" + std::to_string(n) + " includes " + m[1].str() + " (" + *why + ")");
      }
    }
  }
  return out;
}

TEST(Layers, EveryIncludePointsDownItsLayers) {
  const fs::path root = fs::path(TESSERA_ASSETS_DIR).parent_path();
  ASSERT_TRUE(fs::is_directory(root / "engine" / "core")) << root;
  std::string all;
  for (const auto& v : violations(root)) all += v + "\n";
  EXPECT_TRUE(all.empty()) << all;
}

TEST(Layers, TheRulesRefuseWhatTheyShould) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"engine/io/kv_store.cpp", "engine/core/log.h", true},
      {"engine/core/engine.cpp", "engine/io/kv_store.h", false},
      {"engine/gfx/png.cpp", "engine/ui/widget.h", false},
      {"engine/gfx/renderer/layers.cpp", "engine/ui/widget.h", true},
      {"engine/ui/widget.h", "engine/gfx/renderer/sdl_renderer.h", false},
      {"engine/platform/sdl_host.cpp", "engine/gfx/renderer.h", true},
      {"engine/ui/widget.cpp", "game/state/vars.h", false},
      {"game/board/pixel.cpp", "game/title/title.h", false},
      {"game/board/pixel.cpp", "game/ads/banner_room.h", false},
      {"game/play/items.cpp", "game/board/pixel.h", true},
      {"game/state/vars.cpp", "game/services/theme.h", false},
      {"game/play/items.cpp", "app/options.h", false},
      {"app/main.cpp", "game/game.h", true},
  };
  for (const auto& c : cases) {
    const auto a = layerOf(c.from), b = layerOf(c.to);
    ASSERT_TRUE(a && b) << c.from << " -> " << c.to;
    EXPECT_EQ(!refusal(*a, *b).has_value(), c.allowed) << c.from << " -> " << c.to;
  }
}

}  // namespace
