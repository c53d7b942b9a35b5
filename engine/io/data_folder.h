#pragma once
// The app's private data folder. File names are plain names inside the folder: a name with a
// path separator, "..", "." or an empty name is refused (logged), so outside input can never
// reach another path.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class DataFolder {
 public:
  // Creates the folder (mode 0700) if missing.
  explicit DataFolder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // True for a regular file of that name.
  bool exists(const std::string& name) const;
  // nullopt for an absent file (not logged) and for any other failure (logged).
  std::optional<std::vector<std::uint8_t>> readAll(const std::string& name) const;
  // Writes a temporary file in the same folder, syncs it, renames it over the old one and syncs
  // the folder: the old file stays whole if anything fails or the process dies. False on failure
  // (logged, temporary removed). The temporary is ".<name>.tmp-<pid>-<n>" in the folder.
  bool replaceAtomically(const std::string& name, std::span<const std::uint8_t> bytes) const;
  // True if the file is gone afterwards, including when it was never there.
  bool remove(const std::string& name) const;

  static bool isSafeName(const std::string& name);

 private:
  std::filesystem::path root_;
};

}  // namespace engine
