// The title's side of the player's own pictures: a dropped image joins the list of the group
// shown, an own picture can be deleted from its panel, and a finished picture's time-lapse plays
// in the continue panel.
#include <algorithm>

#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/widget.h"
#include "game/services/audio_manager.h"
#include "game/services/localised.h"
#include "game/state/vars.h"
#include "game/state/fill_log.h"
#include "game/state/own_pictures.h"
#include "game/studio/export_runner.h"
#include "game/studio/picture_import.h"
#include "game/studio/timelapse_player.h"
#include "game/title/stats_panel.h"
#include "game/title/level_btn.h"
#include "game/title/stage_manager.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

constexpr double kNoticeSeconds = 4;

const Localised kAdded{"Your picture joined the list", "내 그림을 목록에 넣었어요", "マイ作品をリストに入れました"};
const Localised kNotImage{"Only PNG and JPEG images can become pictures", "PNG나 JPEG 그림만 넣을 수 있어요",
                          "PNGかJPEGの画像だけ使えます"};
const Localised kDamaged{"This image file is damaged", "그림 파일이 손상되었어요", "画像ファイルが壊れています"};
const Localised kTooLarge{"This image is too large", "그림이 너무 커요", "画像が大きすぎます"};
const Localised kTransparent{"This image is fully transparent", "그림이 모두 투명해요", "画像がすべて透明です"};
const Localised kOneColour{"This image has only one colour", "그림에 색이 하나뿐이에요", "画像の色がひとつだけです"};
const Localised kUnreadable{"This file cannot be read", "파일을 읽을 수 없어요", "ファイルを読めません"};
const Localised kNotSaved{"Your picture could not be saved", "내 그림을 저장하지 못했어요", "マイ作品を保存できませんでした"};
const Localised kDelete{"Delete", "삭제", "削除"};
const Localised kDeleteAgain{"Tap again to delete", "한 번 더 누르면 삭제", "もう一度で削除"};

// None shares the default wording with Unreadable. The references point to constants of this file,
// so they stay valid after the call.
const Localised& wordsFor(studio::ImportProblem p) {
  switch (p) {
    case studio::ImportProblem::NotAnImage: return kNotImage;
    case studio::ImportProblem::Damaged: return kDamaged;
    case studio::ImportProblem::TooLarge: return kTooLarge;
    case studio::ImportProblem::Transparent: return kTransparent;
    case studio::ImportProblem::OneColour: return kOneColour;
    default: return kUnreadable;
  }
}

// Group 1 asks for at most 30 cells on the long side and group 3 for 100; any other value gets the
// middle size, 60.
studio::BoardSize sizeOfGroup(std::int32_t tapNum) {
  return tapNum == 1 ? studio::BoardSize::Small : tapNum == 3 ? studio::BoardSize::Large : studio::BoardSize::Middle;
}

std::filesystem::path dataDir() { return engine::dataFolder().root(); }

}  // namespace

void StageManager::showNotice(const std::string& text) {
  if (auto* t = noticeTxt.get()) {
    t->setText(text);
    t->gameObject().setActive(true);
  }
  // Drops the timer of an earlier notice, which would otherwise hide this one too soon: with
  // notices at 0 s and 3 s, the text goes at 7 s and not at 4 s.
  cancelInvoke("hideNotice");
  invoke("hideNotice", kNoticeSeconds);
}

void StageManager::hideNotice() {
  if (auto* t = noticeTxt.get()) t->gameObject().setActive(false);
}

// The dropped file is first offered to StatsPanel::restoreDropped(), and only one it does not take
// is treated as an image. The picture is stored before the list and the buttons change, so a
// refused or unsaved image leaves both as they were.
void StageManager::importDropped(const std::string& file) {
  if (StatsPanel::restoreDropped(*this, file)) return;
  const auto r = studio::importPictureFile(file, sizeOfGroup(Vars::tapNum));
  if (!r.picture) {
    // The log gets the importer's own sentence; the player gets the wording chosen by the problem
    // code, in their language.
    engine::log("import of a dropped file refused: " + r.error);
    showNotice(localised(wordsFor(r.problem)));
    return;
  }
  std::string error;
  const auto number = OwnPictures(dataDir()).add(*r.picture, error);
  if (!number) {
    engine::log("import of a dropped file failed: " + error);
    showNotice(localised(kNotSaved));
    return;
  }
  engine::log("imported a dropped file as picture " + std::to_string(*number));
  const std::int32_t index = Vars::addOwnPicture(*number);
  if (engine::GameObject* parent = btns.get()) {
    if (engine::GameObject* b = engine::Resources::instantiate(LEVEL_BTN::kTemplate, parent)) {
      b->transform.localPosition = kParked;
      // LEVEL_BTN sends this name when tapped, so it must be the picture's number and not its
      // index in the list.
      b->name = std::to_string(*number);
      // The true means not yet cleared, as a new picture has to be.
      if (auto* lb = b->getComponent<LEVEL_BTN>()) lb->setImg(*number, true);
      // btnObj runs parallel to the picture list: the button has to sit at the index that
      // addOwnPicture() returned. Places added on the way there hold empty references.
      if (btnObj.size() <= static_cast<std::size_t>(index)) btnObj.resize(static_cast<std::size_t>(index) + 1);
      btnObj[static_cast<std::size_t>(index)] = b;
    }
  }
  // Show the group the picture joined, scrolled to it.
  const int area = r.picture->width() * r.picture->height();
  // The group comes from the finished board's area, not from the group that was open: a 20 x 20
  // image dropped on the large group keeps its size and counts as 400 cells. The index is then
  // stored as that group's selection.
  Vars::tapNum = Vars::groupOfArea(area);
  (Vars::tapNum == 1 ? Vars::smallSelectNum : Vars::tapNum == 2 ? Vars::middleSelectNum : Vars::largeSelectNum) = index;
  showGroupCounts();
  makeBtns();
  showNotice(localised(kAdded));
}

// Flag and caption change together, so the button tells what the next tap will do. Without a label
// the flag still changes.
void StageManager::armDelete(bool armed) {
  deleteArmed_ = armed;
  if (auto* d = deleteBtn.get())
    if (engine::GameObject* l = d->findChild("Label"))
      if (auto* label = l->getComponent<engine::Label>()) label->setText(localised(armed ? kDeleteAgain : kDelete));
}

// Needs two taps: the first only arms the button and changes its caption, the second deletes.
// Built-in pictures are turned away before either step.
void StageManager::deleteOwnPicture() {
  playSound("snd_btn");
  const std::int32_t num = continueNum_;
  if (!isOwnPicture(num)) return;
  if (!deleteArmed_) {
    armDelete(true);
    return;
  }
  armDelete(false);
  // Looked up before the number leaves Vars, because the button can no longer be found by it
  // afterwards.
  const std::int32_t index = Vars::indexOf(num);
  if (!OwnPictures(dataDir()).remove(num)) engine::log("deleting own picture " + std::to_string(num) + " left files behind");
  if (index >= 0 && static_cast<std::size_t>(index) < btnObj.size()) {
    if (engine::GameObject* b = btnObj[static_cast<std::size_t>(index)].get()) engine::Engine::current().destroy(b);
    // Erased rather than emptied, so later buttons move down one place: when entry 5 goes, entry 6
    // becomes 5. The object is destroyed first, while its reference is still in the list.
    btnObj.erase(btnObj.begin() + index);
  }
  Vars::removeOwnPicture(num);
  isContinue = false;
  if (auto* p = continuePanel.get()) p->setActive(false);
  showGroupCounts();
  makeBtns();
}

void StageManager::syncOwnPictures() {
  // Pictures imported from the command line while the game ran, or removed by hand, since the run
  // read the folder: the list follows the folder.
  const auto inFolder = OwnPictures(dataDir()).numbers();
  // A copy, because removeOwnPicture() changes the list while the loop below is walking over it.
  // With A and C in the folder and A and B in the list, B leaves here and C joins in the second
  // loop.
  const auto known = Vars::ownPictures;
  for (std::int32_t n : known)
    if (std::find(inFolder.begin(), inFolder.end(), n) == inFolder.end()) {
      engine::log("own picture " + std::to_string(n) + " is gone from the data folder; it leaves the list");
      Vars::removeOwnPicture(n);
    }
  for (std::int32_t n : inFolder)
    if (Vars::indexOf(n) < 0) {
      engine::log("own picture " + std::to_string(n) + " appeared in the data folder; it joins the list");
      Vars::addOwnPicture(n);
    }
}

void StageManager::replayTimelapse() {
  playSound("snd_btn");
  auto* w = continueTexture.get();
  auto* player = w ? w->gameObject().getComponent<studio::TimelapsePlayer>() : nullptr;
  const auto picture = Vars::loadPicture(continueNum_);
  // The player sits on the same object as the texture widget. Without it, or without a picture to
  // paint, the panel stays as it is.
  if (!player || !picture || picture->empty()) return;
  // The widget and the player share this new texture: play() sizes and redraws it, and what the
  // widget showed before is not painted over.
  auto target = std::make_shared<engine::Texture>();
  w->setTexture(target);
  // Takes the size of the base picture's widget, so the animation covers the same area.
  if (auto* base = continueBaseTexture.get()) w->setSize(base->width(), base->height());
  w->gameObject().setActive(true);
  player->play(target, *picture, timelapseOf(dataDir(), continueNum_, *picture));
}

void StageManager::exportPicture() {
  playSound("snd_btn");
  auto* t = exportTxt.get();
  auto* runner = t ? t->gameObject().getComponent<studio::ExportRunner>() : nullptr;
  const auto picture = Vars::loadPicture(continueNum_);
  if (!runner || !picture || picture->empty()) return;
  // The painting order comes from the same call as in replayTimelapse(), so the exported animation
  // follows the strokes the panel replays.
  runner->begin(continueNum_, *picture, timelapseOf(dataDir(), continueNum_, *picture), studio::defaultExportFolder());
}

}  // namespace game
