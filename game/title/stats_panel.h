#pragma once
// The title's statistics: a round control in the bottom bar opens a panel with the pictures
// finished in each size group, the cells and the time painted, and the longest run of days with
// painting (game/state/play_stats.h). The back key closes it (the title's back-key handler asks
// shown()). The panel also saves all progress into one file in the pictures folder
// (game/state/backup.h), and a progress file dropped on the title is merged in (restoreDropped);
// in the browser the file is a download, and a Load pill opens the page's file picker.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/ui/widget.h"

namespace game {

class StageManager;

class StatsPanel : public engine::Behaviour {
 public:
  // Builds the control in `bar` and the panel, hidden, on `root` (the title's UI root).
  static StatsPanel* install(engine::GameObject& root, engine::GameObject& bar);
  // The panel while it is open, or nullptr.
  static StatsPanel* shown();

  void open();
  void close();
  // Writes the progress file into the pictures folder and says where.
  void saveToFile();
  // A dropped file: a progress file (".tessera") is merged into the data folder and the title
  // rebuilt with it, true; any other file is not ours, false.
  static bool restoreDropped(StageManager& sm, const std::string& file);
  static constexpr const char* FILE_NAME = "tessera-progress.tessera";
  bool isOpen() const { return gameObject().activeSelf(); }
  // The rows as shown: caption and value.
  std::vector<std::pair<std::string, std::string>> rows() const;
  engine::GameObject* control() const { return control_.get(); }
  engine::GameObject* closeButton() const { return close_.get(); }

 private:
  void build();
  engine::ComponentRef<engine::Label> heading_, saveLabel_, loadLabel_, hint_;
  std::vector<std::pair<engine::ComponentRef<engine::Label>, engine::ComponentRef<engine::Label>>> rows_;
  engine::ObjectRef control_, close_, save_;
};

}  // namespace game
