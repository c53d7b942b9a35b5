#pragma once
// Resources by path. Textures: "LEVEL/42" is assets/LEVEL/42.png; other names are looked up as
// assets/<name>.png, then assets/textures/<name>.png. A texture stays cached while someone holds
// it. Templates: named factories that build an object tree under a parent, registered by the
// game at start.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/texture.h"

namespace engine {

class GameObject;

class Resources {
 public:
  // The assets folder: as findAssetDir() finds it (asset_dir.h) unless set.
  static const std::filesystem::path& root();
  static void setRoot(std::filesystem::path root);

  // nullptr (and a log line) when the texture is missing or does not decode.
  static std::shared_ptr<Texture> loadTexture(const std::string& path);
  // The file a resource path maps to (or empty when no such file exists).
  static std::filesystem::path findFile(const std::string& path, const std::string& extension);

  using Factory = std::function<GameObject*(GameObject* parent)>;
  static void registerTemplate(const std::string& name, Factory factory);
  static bool hasTemplate(const std::string& name);
  // Builds the template under parent; nullptr (and a log line) for an unknown name.
  static GameObject* instantiate(const std::string& name, GameObject* parent = nullptr);
};

}  // namespace engine
