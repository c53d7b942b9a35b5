#pragma once
// studio/ holds what makes pictures of the player's own images and shares finished ones, in the
// game and on the command line: import, export, the time-lapse and the two commands.
//
// An export of a finished picture that runs beside the frame loop and says how it goes on a label:
// its progress, then where the files went or why they could not be written (with one log line).
// A component on the label's object; destroying it waits for an unfinished export.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/widget.h"
#include "game/studio/picture_export.h"

namespace game::studio {

// The label's line while an export runs (progress 0..1) and once it has ended.
std::string exportProgressLine(float progress);
// A long folder is shortened in its middle (its start and its own name stay), so the line fits its
// label at a readable size rather than being shrunk to fit.
std::string exportResultLine(const ExportResult& r);
// `s` in at most `max` characters (UTF-8 code points): its middle replaced by an ellipsis.
std::string elideMiddle(const std::string& s, std::size_t max);
// The log line of an export's end.
std::string exportLogLine(int number, const ExportResult& r);

class ExportRunner : public engine::Behaviour {
 public:
  // Starts an export of picture `number` painted in `order`; ignored while one runs.
  void begin(int number, const engine::Texture& picture, std::vector<Index> order, std::filesystem::path folder);
  bool running() const { return job_ && !job_->done(); }
  void update() override;

 private:
  std::unique_ptr<ExportJob> job_;
  int number_ = 0;
  bool reported_ = true;
};

}  // namespace game::studio
