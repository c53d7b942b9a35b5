// The completion part of the game screen (completion.h): counting correct cells, reward points for
// progress, completion and the saved painting, the eraser and the look at the finished board.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/interaction.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/reward/reward_bridge_aes.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"
#include "game/services/paint_time_line.h"
#include "game/services/ui_build.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

// Outside the three groups the result is 0, which recordCompletion takes as no new amount and
// leaves getGold as it stands.
int groupGold(int tapNum) {
  switch (tapNum) {
    case 1: return 5;
    case 2: return 10;
    case 3: return 20;
    default: return 0;
  }
}

int groupPoints(int tapNum) {
  switch (tapNum) {
    case 1: return Vars::LEVEL1COMPLETED;
    case 2: return Vars::LEVEL2COMPLETED;
    case 3: return Vars::LEVEL3COMPLETED;
    default: return 0;
  }
}

// The group's list and select number, or nullptr outside the three groups.
const std::vector<std::int32_t>* groupList(int tapNum, std::int32_t& selectNum) {
  // The default case leaves selectNum untouched, so callers test the returned pointer before they
  // use the number.
  switch (tapNum) {
    case 1: selectNum = Vars::smallSelectNum; return &Vars::smallList;
    case 2: selectNum = Vars::middleSelectNum; return &Vars::middleList;
    case 3: selectNum = Vars::largeSelectNum; return &Vars::largeList;
    default: return nullptr;
  }
}


}  // namespace

void Completion::correct(std::int32_t cNum, bool bCount) {
  if (lm_.isStart) markPaintingChanged();  // cells restored while building are on disk already
  // A cell painted again after an undo took it back earned its points the first time.
  if (repaint_) bCount = false;
  repaint_ = false;
  if (bCount) {
    ++correctCount;
    SendGetRewardBridgePoint(false);
  }
  const int k = cNum - 1;
  if (k < 0 || k >= static_cast<int>(lm_.checkCnt.size())) {
    engine::log("correct: no colour " + std::to_string(cNum));
    return;
  }
  auto& left = lm_.checkCnt[static_cast<std::size_t>(k)];
  --left;
  if (auto* t = lm_.mistakeTxt.get()) t->setText(std::to_string(left));
  if (left == 0) {
    if (auto* t = lm_.mistakeTxt.get()) t->gameObject().setActive(false);
    if (k < static_cast<int>(lm_.palette.palletBtns.size()))
      if (engine::GameObject* b = lm_.palette.palletBtns[static_cast<std::size_t>(k)].get()) {
        if (auto* c = b->getComponent<engine::Collider>()) c->setEnabled(false);
        if (auto* l = b->findChild("Label"))
          if (auto* label = l->getComponent<engine::Label>()) label->setText("");
        showChild(b, "clear", true);
        showChild(b, "select", false);
      }
    if (lm_.selectColor != 99) lm_.selectColor = -1;
  }
  if (std::accumulate(lm_.checkCnt.begin(), lm_.checkCnt.end(), 0LL) != 0) return;

  if (!lm_.isStart) {
    clearGame();
    return;
  }
  SendGetRewardBridgePoint(true);
  clearGame();
  lm_.input.clearTouchState();
}

void Completion::reopened(const std::vector<Index>& cells) {
  for (const Index& at : cells) {
    PIXEL* c = lm_.pixels.at(at.x, at.y);
    const int k = c ? c->num - 1 : -1;
    if (k < 0 || k >= static_cast<int>(lm_.checkCnt.size())) continue;
    reopenedCells_.insert({at.x, at.y});
    if (lm_.checkCnt[static_cast<std::size_t>(k)]++ != 0 || k >= static_cast<int>(lm_.palette.palletBtns.size())) continue;
    // The colour was finished: its button takes presses and shows its number again.
    if (engine::GameObject* b = lm_.palette.palletBtns[static_cast<std::size_t>(k)].get()) {
      if (auto* col = b->getComponent<engine::Collider>()) col->setEnabled(true);
      if (auto* l = b->findChild("Label"))
        if (auto* label = l->getComponent<engine::Label>()) label->setText(std::to_string(k + 1));
      showChild(b, "clear", false);
    }
  }
  const int sel = lm_.selectColor;
  if (sel >= 0 && sel < static_cast<int>(lm_.checkCnt.size()))
    if (auto* t = lm_.mistakeTxt.get()) {
      t->gameObject().setActive(true);
      t->setText(std::to_string(lm_.checkCnt[static_cast<std::size_t>(sel)]));
    }
  if (fillLog_) fillLog_->drop(cells);
  markPaintingChanged();
}

// Does nothing unless the bridge is signed in, and then correctCount is not reset either. The cell
// that finishes a picture can pay twice, once for progress and once for completion.
void Completion::SendGetRewardBridgePoint(bool bCompleted) {
  RewardBridgeAES* rb = RewardBridgeAES::Instance();
  if (!rb || rb->GetRBState() != RewardBridgeAES::STATE_SIGNIN) return;
  if (bCompleted) {
    rb->SetRbPoint(groupPoints(Vars::tapNum));
    rb->GetRewardBridgePoint();
    correctCount = 0;
  } else if (Vars::RBCLICKMAXCOUNT > 0 && correctCount % Vars::RBCLICKMAXCOUNT == 0) {
    rb->SetRbPoint(Vars::RBCLICKPOINT);
    rb->GetRewardBridgePoint();
  }
}

void Completion::clearGame() {
  lm_.items.isBomb = false;
  lm_.flow.isRestart = true;
  playSound("snd_clear");
  lm_.cameraSize = 1;
  if (auto* c = lm_.cam.get()) engine::TweenCameraSize::begin(c->gameObject(), 0.5f, 1);
  const engine::Vec3 home = lm_.homePosition();
  // The board and the picture over it move home together over the same half second, so they stay
  // aligned.
  if (auto* b = lm_.parent.get(); b && !(b->transform.localPosition == home)) {
    engine::TweenPosition::begin(*b, 0.5f, home);
    if (auto* i = lm_.img.get()) engine::TweenPosition::begin(i->gameObject(), 0.5f, home);
  }
  if (auto* i = lm_.img.get()) i->setAlpha(lm_.cameraSize - 0.4f);
  celebrate();
  saveTexture();
  // Recorded now rather than with the panel a second later: neither the back key nor a kill in
  // that second may lose the cleared mark or its gold. The painting is written first, so the
  // store never says cleared while the saved painting lacks cells.
  recordCompletion();
  // The second's delay leaves room for the half-second move and the celebration before the panel
  // opens. A picture already complete while building gets its panel at once.
  if (lm_.isStart) lm_.invoke("clear", 1);
  else clear();
}

void Completion::recordCompletion() {
  const int index = Vars::indexOf(Vars::selectLevel);
  const bool clearedBefore =
      index >= 0 && index < static_cast<int>(Vars::clearLevels.size()) && Vars::clearLevels[static_cast<std::size_t>(index)] != 0;
  firstClear_ = !clearedBefore;
  if (!firstClear_) return;
  if (int gold = groupGold(Vars::tapNum); gold > 0) getGold = gold;
  Vars::addGold(getGold);
  auto& prefs = engine::prefs();
  engine::KeyValueStore::Batch batch(prefs);
  Vars::saveClear(Vars::selectLevel);
  prefs.setInt("gold", Vars::gold);
  if (!batch.commit()) engine::log("clearGame: the completion of picture " + std::to_string(Vars::selectLevel) + " could not be stored");
}

void Completion::clear() {
  engine::log("clear tap:" + std::to_string(Vars::tapNum));
  if (!firstClear_) {
    if (auto* g = lm_.clearGold.get()) g->gameObject().setActive(false);
  } else {
    engine::log("new clear");
    if (auto* g = lm_.clearGold.get()) {
      g->gameObject().setActive(true);
      g->setText("+" + std::to_string(getGold));
    }
    if (auto* t = lm_.goldTxt.get()) t->setText(std::to_string(Vars::gold));
  }
  if (auto* b = lm_.showAdBtn.get()) {
    AdMobManager* ads = AdMobManager::Instance();
    b->setActive(ads && ads->isRewardAdsReady());
  }
  lm_.items.magicCancel();
  if (auto* m = lm_.magicBtn.get()) m->setActive(false);

  if (auto* t = lm_.exportTxt.get()) t->setText("");
  if (auto* t = lm_.clearTexture.get()) {
    auto pic = Vars::img;
    t->setTexture(pic);
    if (pic && !pic->empty()) {
      // The longer side at 512 as on the title's continue panel (30 x 20 cells: 512 x 342), but
      // no taller than 460: the heading above and the row of pills below leave the card no more.
      const float W = static_cast<float>(pic->width()), H = static_cast<float>(pic->height());
      const engine::Vec2 size = ui::fitSize(pic->width(), pic->height(), std::min(512.f, 460.f * std::max(W, H) / H));
      t->setSize(size.x, size.y);
    }
  }
  lm_.clock.flush();
  if (auto* p = lm_.clearPanel.get()) {
    showPaintTime(*p, {0, -146}, Vars::selectLevel);  // the export's row, until an export
    p->setActive(true);
  }
  setButtonActive(lm_.nextBtn, true);
  std::int32_t selectNum = 0;
  if (const auto* list = groupList(Vars::tapNum, selectNum)) {
    auto it = std::find(list->begin(), list->end(), selectNum);
    const long p = it == list->end() ? -1 : static_cast<long>(it - list->begin());
    if (p == static_cast<long>(list->size()) - 1) setButtonActive(lm_.nextBtn, false);
  }
}

void Completion::markPaintingChanged() {
  const double now = lm_.engine().time();
  // dirtySince_ keeps the time of the oldest unsaved change, so only the first change after a save
  // sets it; lastChange_ moves with every one.
  if (!paintingDirty_) dirtySince_ = now;
  paintingDirty_ = true;
  lastChange_ = now;
}

void Completion::autosave() {
  if (!paintingDirty_ || !lm_.isStart) return;
  const double now = lm_.engine().time();
  // Waits only while both limits are unmet. With an idle limit of 1 s and a longest of 2 s,
  // changes every half second from time 10 on would still be written at 12.
  if (now - lastChange_ < LevelManager::AUTOSAVE_IDLE && now - dirtySince_ < LevelManager::AUTOSAVE_LONGEST) return;
  saveTexture();
}

void Completion::saveTexture() {
  const int W = lm_.pixels.width(), H = lm_.pixels.height();
  if (W <= 0 || H <= 0 || lm_.path.empty()) return;
  // Taken as saved from here; a failed write tries again a second later, not every tick.
  const bool wasDirty = paintingDirty_;
  paintingDirty_ = false;
  const auto retryLater = [&] {
    if (!wasDirty) return;
    paintingDirty_ = true;
    dirtySince_ = lastChange_ = lm_.engine().time();
  };
  // Cells an item painted wait until the store holds its payment: they are never on disk
  // without their price. The store's write-back comes first when the disk takes writes again.
  auto& prefs = engine::prefs();
  const bool itemCells = lm_.items.paidCellsOnBoard();
  if (itemCells && !prefs.problem().empty() && !prefs.retryWrites()) {
    engine::log("saveTexture: " + lm_.path + " waits until the store takes the payment for its cells (" + prefs.problem() + ")");
    retryLater();
    return;
  }
  engine::Texture tex(W, H);
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y) {
      PIXEL* c = lm_.pixels.at(x, y);
      tex.setPixel(x, y, c && c->correct ? c->color : Color::clear());
    }
  auto bytes = engine::encodePng(tex);
  if (!bytes) {
    engine::log("saveTexture: " + lm_.path + " could not be encoded; the earlier file is kept");
    retryLater();
    return;
  }
  if (!engine::dataFolder().replaceAtomically(lm_.path, *bytes)) {
    engine::log("saveTexture: " + lm_.path + " could not be written; the earlier file is kept");
    retryLater();
    return;
  }
  // The cells the items' payments name are on disk now.
  lm_.items.settlePurchases();
}

void Completion::resetPixel() {
  // Refused before anything changes, so the pen's selection and the palette marks stay as they
  // are.
  if (lm_.penActive()) {
    engine::log("resetPixel: the magic pen holds the selection");
    return;
  }
  playSound("snd_btn");
  for (auto& b : lm_.palette.palletBtns) showChild(b.get(), "select", false);
  showChild(lm_.resetPixelBtn.get(), "select", true);
  // 100 marks the eraser as the selection, in the same field that otherwise holds the chosen
  // colour.
  lm_.selectColor = 100;
  lm_.forEachCell([](PIXEL& c, int, int) { c.setActive(false); });
}

void Completion::showImg() {
  playSound("snd_btn");
  if (auto* b = lm_.showCloseBtn.get()) b->setActive(true);
  // Moved aside rather than deactivated, so the panel stays active with its contents; hideImg()
  // brings it back to the origin.
  if (auto* p = lm_.clearPanel.get()) p->transform.localPosition = {-2000, 0, 0};
}

void Completion::hideImg() {
  playSound("snd_btn");
  if (auto* b = lm_.showCloseBtn.get()) b->setActive(false);
  if (auto* p = lm_.clearPanel.get()) p->transform.localPosition = {0, 0, 0};
}

}  // namespace game
