/*
 * Maps resource names to files under one root, decodes textures from them and builds objects from
 * registered factories. The root, the texture cache and the templates are function-local statics,
 * so each is made on first use. loadTexture() asks the cache, then findFile(), then the PNG
 * decoder; templates touch neither root nor cache.
 */
#include "engine/io/resources.h"

#include <unordered_map>

#include "engine/gfx/png.h"
#include "engine/io/asset_dir.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::filesystem::path& rootPath() {
  // If no folder was found the root is an empty path, and lookups are then relative to the working
  // directory.
  static std::filesystem::path p = findAssetDir().found.value_or(std::filesystem::path{});
  return p;
}
std::unordered_map<std::string, std::weak_ptr<Texture>>& textureCache() {
  static std::unordered_map<std::string, std::weak_ptr<Texture>> c;
  return c;
}
std::unordered_map<std::string, Resources::Factory>& templates() {
  static std::unordered_map<std::string, Resources::Factory> t;
  return t;
}
bool safeResourcePath(const std::string& path) {
  // A leading slash is refused because joining an absolute path onto the root would drop the root.
  if (path.empty() || path.front() == '/') return false;
  // Compared part by part: "a/../b" is refused, "a..b" is a plain name and passes.
  for (const auto& part : std::filesystem::path(path))
    if (part == ".." || part == ".") return false;
  return true;
}
}  // namespace

const std::filesystem::path& Resources::root() { return rootPath(); }

void Resources::setRoot(std::filesystem::path root) {
  rootPath() = std::move(root);
  // The cache is keyed by resource name, not by file, so entries from the old root would answer
  // for the new one.
  textureCache().clear();
}

std::filesystem::path Resources::findFile(const std::string& path, const std::string& extension) {
  if (!safeResourcePath(path)) return {};
  for (const auto& candidate : {root() / (path + extension), root() / "textures" / (path + extension)}) {
    std::error_code ec;
    // With an error code passed in, a failed lookup counts as no file instead of throwing.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::shared_ptr<Texture> Resources::loadTexture(const std::string& path) {
  auto& cache = textureCache();
  if (auto it = cache.find(path); it != cache.end())
    if (auto t = it->second.lock()) return t;
  auto file = findFile(path, ".png");
  if (file.empty()) {
    log("resource not found: " + path);
    return nullptr;
  }
  auto decoded = loadPngFile(file);
  if (!decoded) {
    log("resource could not be decoded: " + path);
    return nullptr;
  }
  auto t = std::make_shared<Texture>(std::move(*decoded));
  // Also replaces an expired entry, whose lock() above gave nothing.
  cache[path] = t;
  return t;
}

void Resources::registerTemplate(const std::string& name, Factory factory) { templates()[name] = std::move(factory); }

bool Resources::hasTemplate(const std::string& name) { return templates().count(name) > 0; }

GameObject* Resources::instantiate(const std::string& name, GameObject* parent) {
  auto it = templates().find(name);
  if (it == templates().end()) {
    log("template not found: " + name);
    return nullptr;
  }
  return it->second(parent);
}

}  // namespace engine
