// The finish of a picture, for the completion part (completion.h): the celebration over the
// finished board, the fill log behind the time-lapse, the clear panel's replay and the export.
#include <algorithm>

#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/widget.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/localised.h"
#include "game/state/vars.h"
#include "game/play/celebration.h"
#include "game/studio/export_runner.h"
#include "game/studio/timelapse_player.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

constexpr int kCelebrationDepth = 40;  // over the clear panel as it arrives

std::filesystem::path dataDir() { return engine::dataFolder().root(); }

}  // namespace

void Completion::paintedRight(Index cell) {
  repaint_ = reopenedCells_.contains({cell.x, cell.y});
  if (!repaint_) lm_.clock.cellPainted();
  lm_.items.notePainted(cell);
  if (fillLog_) fillLog_->append(cell);
}

void Completion::openFillLog() {
  fillLog_.reset();
  reopenedCells_.clear();
  if (lm_.pixels.width() <= 0 || lm_.pixels.height() <= 0) return;
  // Without a saved painting the picture starts over, and so does the order it is painted in.
  if (!lm_.loadTex) FillLog::remove(dataDir(), Vars::selectLevel);
  fillLog_ = std::make_unique<FillLog>(dataDir(), Vars::selectLevel, lm_.pixels.width(), lm_.pixels.height());
}

void Completion::celebrate() {
  // The finished picture itself, crisp and without numbers or grid, over the cells.
  if (auto* i = lm_.img.get()) {
    i->setColor(Color::white());
    i->setDepth(50);
  }
  engine::GameObject* ui = lm_.uiPanel.get();
  engine::GameObject* root = ui ? ui->transform.parent() : nullptr;
  if (!root || !Vars::img) return;
  const engine::Vec3 home = lm_.homePosition();
  const engine::Vec2 boardMin{home.x, home.y};
  const engine::Vec2 boardMax{home.x + lm_.size * static_cast<float>(Vars::img->width()),
                              home.y + lm_.size * static_cast<float>(Vars::img->height())};
  Celebration::play(root, Vars::pickColor, {720 * std::max(1.0f, Vars::screenWid), 1280}, boardMin, boardMax,
                            static_cast<unsigned>(Vars::selectLevel), kCelebrationDepth);
}

void Completion::replayTimelapse() {
  playSound("snd_btn");
  auto* w = lm_.clearTexture.get();
  auto* player = w ? w->gameObject().getComponent<studio::TimelapsePlayer>() : nullptr;
  if (!player || !Vars::img || Vars::img->empty()) return;
  auto target = std::make_shared<engine::Texture>();
  w->setTexture(target);
  player->play(target, *Vars::img, timelapseOf(dataDir(), Vars::selectLevel, *Vars::img));
}

void Completion::exportPicture() {
  playSound("snd_btn");
  if (exportJob_ && !exportJob_->done()) return;  // one at a time
  if (!Vars::img || Vars::img->empty()) return;
  exportJob_ = std::make_unique<studio::ExportJob>(Vars::selectLevel, *Vars::img,
                                                   timelapseOf(dataDir(), Vars::selectLevel, *Vars::img),
                                                   studio::defaultExportFolder());
  lm_.stopRoutine("exportProgress");
  // Where the export goes takes the painted time's row.
  if (auto* p = lm_.clearPanel.get())
    if (auto* t = p->findChild("paintTimeTxt")) t->setActive(false);
  lm_.startRoutine(exportProgress(), "exportProgress");
}

engine::Routine Completion::exportProgress() {
  while (exportJob_ && !exportJob_->done()) {
    if (auto* t = lm_.exportTxt.get()) t->setText(studio::exportProgressLine(exportJob_->progress()));
    co_await engine::nextFrame();
  }
  if (!exportJob_) co_return;
  const studio::ExportResult& r = exportJob_->result();
  engine::log(studio::exportLogLine(Vars::selectLevel, r));
  if (auto* t = lm_.exportTxt.get()) t->setText(studio::exportResultLine(r));
}

}  // namespace game
