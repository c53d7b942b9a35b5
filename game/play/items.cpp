// The items part of the game screen (items.h): the item panel, the magic pen with its countdown
// and clock, the bomb, the spray, and their payments.
#include "game/play/items.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <random>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/run_seed.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/board/pixel.h"
#include "game/play/item_effects.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

constexpr float kPanelWithAdvert = 435;
constexpr float kPanelWithoutAdvert = 320;
const engine::Vec3 kSprayStart{-400, 450, 0};


std::string lowerCountry() {
  std::string c = Vars::countryCode;
  for (auto& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return c;
}

void setCaption(const engine::ComponentRef<engine::Sprite>& s, const std::string& name) {
  if (auto* sp = s.get()) {
    sp->setSpriteName(name);
    sp->makePixelPerfect();
  }
}

AdMobManager* ads() { return AdMobManager::Instance(); }

int randomDegrees() {
  return std::uniform_int_distribution<int>(0, 359)(engine::RunSeed::stream("item effect angle"));
}

}  // namespace

// ---- paying for items

namespace {
void logUnstored(const char* what, engine::KeyValueStore& prefs) {
  const std::string why = prefs.problem();
  engine::log(std::string("items: ") + what + " " +
              (why.empty() ? "could not be stored" : "is kept in memory until the disk takes it (" + why + ")"));
}
}  // namespace

void Items::payForItem(std::int32_t item, std::int32_t price) {
  price = std::clamp(price, 0, std::max(0, Vars::gold));
  Vars::gold -= price;
  auto& prefs = engine::prefs();
  ItemPayment p;
  p.picture = Vars::selectLevel;
  p.width = lm_.pixels.width();
  p.height = lm_.pixels.height();
  p.gold = price;
  engine::KeyValueStore::Batch batch(prefs);
  prefs.setInt("gold", Vars::gold);
  ItemPayments(prefs).add(p);
  if (!batch.commit()) logUnstored(("the payment of " + std::to_string(price) + " gold").c_str(), prefs);
  payments_.push_back({item, p});
  if (auto* t = lm_.goldTxt.get()) t->setText(std::to_string(Vars::gold));
}

void Items::noteItemCell(std::int32_t item, Index cell) {
  for (auto& b : payments_) {
    if (b.item != item || b.entry.cell.isCell()) continue;
    b.entry.cell = cell;
    auto& prefs = engine::prefs();
    if (!ItemPayments(prefs).setCell(b.entry.id, cell)) logUnstored("the cell an item painted", prefs);
  }
}

void Items::notePainted(Index cell) {
  // The record of an item's payment names its first cell before any save can hold it.
  if (itemPainting_ != 0) noteItemCell(itemPainting_, cell);
  else if (lm_.penActive()) noteItemCell(1, cell);
}

bool Items::paidCellsOnBoard() const {
  return std::any_of(payments_.begin(), payments_.end(), [](const BoardPayment& b) { return b.entry.cell.isCell(); });
}

void Items::settleUnpainted(std::int32_t item) {
  std::vector<std::int32_t> ids;
  std::erase_if(payments_, [&](const BoardPayment& b) {
    if (b.item != item || b.entry.cell.isCell()) return false;
    ids.push_back(b.entry.id);
    return true;
  });
  if (!ids.empty()) ItemPayments(engine::prefs()).remove(ids);
}

void Items::settlePurchases() {
  std::vector<std::int32_t> ids;
  std::erase_if(payments_, [&](const BoardPayment& b) {
    if (!b.entry.cell.isCell()) return false;
    ids.push_back(b.entry.id);
    return true;
  });
  if (!ids.empty()) ItemPayments(engine::prefs()).remove(ids);
}

void Items::settleOnLeaving(bool discarded) {
  std::vector<std::int32_t> ids;
  std::int64_t refund = 0;
  for (const auto& b : payments_) {
    if (!b.entry.cell.isCell()) {
      if (itemUnpainted_) refund += b.entry.gold;
      ids.push_back(b.entry.id);
    } else if (discarded || !lm_.completion.paintingUnsaved()) {
      ids.push_back(b.entry.id);
    }
  }
  payments_.clear();
  itemUnpainted_ = false;
  if (ids.empty()) return;
  auto& prefs = engine::prefs();
  engine::KeyValueStore::Batch batch(prefs);
  if (refund > 0) {
    engine::log("items: " + std::to_string(refund) + " gold given back for an item that painted nothing");
    Vars::addGold(refund);
    prefs.setInt("gold", Vars::gold);
    if (auto* t = lm_.goldTxt.get()) t->setText(std::to_string(Vars::gold));
  }
  ItemPayments(prefs).remove(ids);
  if (!batch.commit()) logUnstored("the settling of an item's payment", prefs);
}

// ---- the item panel

std::int32_t Items::bombRadius(std::int32_t tapNum) {
  switch (tapNum) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 7;
    default: return 0;
  }
}

void Items::openItemPanel(std::int32_t item, const char* titlePrefix, const char* howtoPrefix, std::int32_t price) {
  itemUseIdx = item;
  playSound("snd_btn");
  isUnpick = true;
  show(lm_.unpickPanel);
  show(lm_.itemLock);
  if (auto* p = lm_.unpickPanel.get())
    if (auto* g = p->findChild("myGoldTxt"))
      if (auto* l = g->getComponent<engine::Label>()) l->setText(std::to_string(Vars::gold));
  const std::string cc = lowerCountry();
  setCaption(lm_.itemTitle, titlePrefix + cc);
  setCaption(lm_.itemScript, howtoPrefix + cc);
  if (auto* script = lm_.itemScript.get()) {
    engine::GameObject* swatch = script->gameObject().findChild("pixel");
    if (swatch) swatch->setActive(item == 3);
    if (swatch && item == 3 && num >= 0 && num < static_cast<int>(Vars::pickColor.size()))
      if (auto* s = swatch->getComponent<engine::Sprite>()) s->setColor(Vars::pickColor[static_cast<std::size_t>(num)]);
  }
  if (auto* t = lm_.itemCostTxt.get()) t->setText(std::to_string(price));
}

// A complete picture has nothing left to paint, and its board takes no taps: an item bought now
// (while the clear panel is on its way, or while the finished board is looked at) would be paid
// for and never used.
bool Items::refuseItemWhenComplete(const char* item) {
  if (!lm_.flow.isRestart) return false;
  engine::log(std::string(item) + ": the picture is complete");
  return true;
}

void Items::magicPenClick() {
  if (refuseItemWhenComplete("magicPenClick")) return;
  openItemPanel(1, "magicpencil_", "magicpencil_howto_", LevelManager::ITEM_PRICE);
  AdMobManager* a = ads();
  showAdvertRow(a && a->isRewardAdsReady());
}

void Items::showAdvertRow(bool shown) {
  if (auto* bg = lm_.magicPenPanelBg.get()) bg->setSize(bg->width(), shown ? kPanelWithAdvert : kPanelWithoutAdvert);
  if (auto* b = lm_.adBtn.get()) b->setActive(shown);
}

void Items::bombClick() {
  engine::log("bombClick");
  if (refuseItemWhenComplete("bombClick")) return;
  num = lm_.selectColor;
  openItemPanel(2, "magicbrush_", "magicbrush_howto_", LevelManager::ITEM_PRICE);
}

void Items::sprayClick() {
  engine::log("sprayClick");
  if (refuseItemWhenComplete("sprayClick")) return;
  // The button stays up after its colour is finished (and beside the eraser); with no colour
  // that still has cells there is nothing to price or paint, so the choice is refused.
  if (lm_.selectColor < 0 || lm_.selectColor >= static_cast<int>(lm_.checkCnt.size()) ||
      lm_.selectColor >= static_cast<int>(Vars::pickColor.size()) || lm_.checkCnt[static_cast<std::size_t>(lm_.selectColor)] <= 0) {
    engine::log("sprayClick: no colour selected");
    return;
  }
  num = lm_.selectColor;
  sprayPrice_ = lm_.checkCnt[static_cast<std::size_t>(lm_.selectColor)];
  openItemPanel(3, "magicspray_", "magicspray_howto_", sprayPrice_);
}

void Items::unpickYes() {
  playSound("snd_btn");
  switch (itemUseIdx) {
    case 3:
      hide(lm_.unpickPanel);
      if (Vars::gold >= sprayPrice_) {
        isUnpick = false;
        lm_.startRoutine(magicSpray(), "magicSpray");
        return;
      }
      break;
    case 2:
      hide(lm_.unpickPanel);
      if (Vars::gold >= LevelManager::ITEM_PRICE) {
        isUnpick = false;
        lm_.invoke("setBomb", 0.1);  // the tap that confirmed must not set it off
        show(lm_.magicBomb);
        if (lm_.selectColor < 0) {
          auto open = std::find_if(lm_.checkCnt.begin(), lm_.checkCnt.end(), [](std::int32_t c) { return c > 0; });
          if (open != lm_.checkCnt.end()) lm_.selectColor = static_cast<std::int32_t>(open - lm_.checkCnt.begin());
        }
        return;
      }
      break;
    case 1:
      hide(lm_.unpickPanel);
      if (Vars::gold >= LevelManager::ITEM_PRICE) {
        isUnpick = false;
        itemUnpainted_ = true;  // until the countdown ends
        payForItem(1, LevelManager::ITEM_PRICE);
        magicPen();
        return;
      }
      break;
    default:
      return;
  }
  // Short of gold: the shop opens; isUnpick and the lock stay so that its close brings this panel back.
  lm_.shop.showShopPanel();
}

void Items::unpickCancel() {
  playSound("snd_btn");
  if (auto* a = ads()) a->bannerShow_1();
  isBomb = false;
  isUnpick = false;
  lm_.cancelInvoke("setBomb");
  hide(lm_.unpickPanel);
  hide(lm_.itemLock);
  hide(lm_.magicBomb);  // a bomb dropped from its reopened panel leaves no armed sign behind
}

// ---- magic pen

void Items::magicPen() {
  for (auto& b : lm_.palette.palletBtns) showChild(b.get(), "select", false);
  showChild(lm_.resetPixelBtn.get(), "select", false);
  lm_.selectColor = 99;
  if (auto* t = lm_.mistakeTxt.get()) t->gameObject().setActive(false);
  hide(lm_.sprayBtn);  // it follows a chosen colour, and the pen chooses none
  // The column reads as busy: its items stay in place, evenly dimmed and not pressable, under the
  // pen's clock, rather than a dark slab over a lone bomb.
  hide(lm_.itemLock);
  setButtonActive(lm_.magicBtn, false);
  setButtonActive(lm_.bombBtn, false);
  if (auto* a = ads()) a->bannerShow_1();
  lm_.startRoutine(timerCount(), "timerCount");
}

engine::Routine Items::timerCount() {
  for (const char* n : {"3", "2", "1"}) {
    if (auto* c = lm_.countTxt.get()) {
      c->gameObject().setActive(true);
      c->setText(n);
    }
    co_await engine::seconds(1);
  }
  if (auto* c = lm_.countTxt.get()) c->gameObject().setActive(false);
  show(lm_.magicTimer);
  if (auto* t = lm_.magicTimer.get())
    if (auto* s = t->getComponent<engine::Sprite>()) s->setFillAmount(1);
  magicTime = FullMagicTime;
  itemUnpainted_ = false;
  if (auto* t = lm_.magicTimeTxt.get()) t->setText(std::to_string(static_cast<int>(FullMagicTime)));
}

void Items::checkMagicTime() {
  if (auto* t = lm_.magicTimer.get())
    if (auto* s = t->getComponent<engine::Sprite>()) s->setFillAmount(FullMagicTime > 0 ? magicTime / FullMagicTime : 0);
  if (auto* t = lm_.magicTimeTxt.get()) t->setText(std::to_string(static_cast<int>(magicTime)));
}

void Items::magicCancel() {
  playSound("snd_btn");
  // A completion during the 3-2-1 ends the pen too: the countdown must not start a clock after it.
  lm_.stopRoutine("timerCount");
  if (auto* c = lm_.countTxt.get()) c->gameObject().setActive(false);
  magicTime = 0;
  itemUnpainted_ = false;
  hide(lm_.magicTimer);
  lm_.selectColor = -1;
  show(lm_.magicBtn);
  setButtonActive(lm_.magicBtn, true);
  setButtonActive(lm_.bombBtn, true);
  hide(lm_.itemLock);
  // The pen is over: a pen that painted nothing is paid for its time; what it painted goes to
  // disk now, which settles its price.
  settleUnpainted(1);
  if (!payments_.empty()) lm_.completion.saveTexture();
}

// ---- bomb

void Items::setBomb() { isBomb = true; }

void Items::clearItemTouchState() {
  lm_.input.isMove = lm_.input.isDrag = false;
  lm_.input.startPos = lm_.input.targetStartPos = lm_.input.touch1 = lm_.input.touch2 = {0, 0};
}

void Items::useBomb(std::int32_t x, std::int32_t y) {
  const std::int32_t r = bombRadius(Vars::tapNum);
  if (engine::GameObject* fx = engine::Resources::instantiate(lm_.brushEffect, lm_.parent.get())) {
    // Centred on the tapped cell and as wide as the painted disc.
    fx->transform.localPosition = {lm_.pixelSize * (static_cast<float>(x) + 0.5f), lm_.pixelSize * (static_cast<float>(y) + 0.5f), 0};
    fx->transform.localRotation = static_cast<float>(randomDegrees());
    if (auto* burst = fx->getComponent<BombBurst>()) burst->size = std::max(2.f * static_cast<float>(r), 3.f) * lm_.pixelSize * 1.15f;
  }

  // Paid before its cells are painted (the gold cannot change in between), so that the record
  // names its first cell before a completion in the middle of the painting saves it.
  const bool pays = Vars::gold >= LevelManager::ITEM_PRICE;
  if (pays) payForItem(2, LevelManager::ITEM_PRICE);
  itemPainting_ = 2;
  lm_.undo.close();  // the bomb's cells are one undo step of their own
  const int W = Vars::colors.width(), H = Vars::colors.height();
  for (int i = 0; i < W; ++i)
    for (int j = 0; j < H; ++j) {
      if (colorsMatch(Vars::colors.at(i, j), Color::clear())) continue;
      const long dx = i - x, dy = j - y;
      if (dx * dx + dy * dy >= static_cast<long>(r) * r) continue;  // strictly inside the radius
      if (PIXEL* c = lm_.pixels.at(i, j)) {
        lm_.undo.note(*c);
        c->setColor(c->color);
      }
    }
  lm_.undo.close();
  itemPainting_ = 0;
  settleUnpainted(2);
  if (pays) lm_.completion.saveTexture();  // its cells on disk settle the price
  isUnpick = false;
  isBomb = false;
  clearItemTouchState();
  hide(lm_.magicBomb);
  hide(lm_.itemLock);
  // The colour chosen before the bomb comes back, unless the bomb finished it; with none chosen
  // before, the colour the bomb painted with is chosen as its button does (marked, its count shown).
  const std::int32_t back = num >= 0 ? num : lm_.selectColor;
  if (back >= 0 && back < static_cast<int>(lm_.palette.palletBtns.size()) && back < static_cast<int>(lm_.checkCnt.size()) &&
      lm_.checkCnt[static_cast<std::size_t>(back)] > 0)
    lm_.palette.colorBtnClick(lm_.palette.palletBtns[static_cast<std::size_t>(back)].get());
}

// ---- spray

engine::Routine Items::magicSpray() {
  const std::int32_t k = num;  // the colour selected when the spray was chosen, for every step
  if (k < 0 || k >= static_cast<int>(Vars::pickColor.size()) || k >= static_cast<int>(lm_.checkCnt.size())) {
    engine::log("magicSpray: no colour " + std::to_string(k));
    co_return;
  }
  const Color colour = Vars::pickColor[static_cast<std::size_t>(k)];
  if (engine::GameObject* fx = engine::Resources::instantiate(lm_.sprayEffect, lm_.uiPanel.get())) {
    fx->transform.localPosition = kSprayStart;
    if (auto* t = fx->getComponent<engine::TextureWidget>()) t->setColor({colour.r, colour.g, colour.b, 0.9f});
  }
  itemUnpainted_ = true;
  payForItem(3, sprayPrice_);
  co_await engine::seconds(1.5);
  itemPainting_ = 3;
  lm_.undo.close();  // the spray's cells are one undo step of their own

  const int W = Vars::colors.width(), H = Vars::colors.height();
  for (int y = H - 1; y >= 0; --y)
    for (int x = 0; x < W; ++x) {
      if (colorsMatch(Vars::colors.at(x, y), Color::clear())) continue;
      PIXEL* c = lm_.pixels.at(x, y);
      if (!c || c->num != k + 1) continue;
      lm_.undo.note(*c);
      if (!c->correct) {
        ++lm_.completion.correctCount;
        engine::log("correct : " + std::to_string(lm_.completion.correctCount));
        lm_.completion.paintedRight({x, y});
      }
      c->showSolid(colour);
    }
  itemPainting_ = 0;
  itemUnpainted_ = false;
  lm_.undo.close();
  settleUnpainted(3);  // every cell of the colour was painted by hand in the wait
  // Cells painted by hand during the wait may have finished the colour already; finishing it twice
  // would complete the picture twice.
  if (lm_.checkCnt[static_cast<std::size_t>(k)] > 0) {
    lm_.checkCnt[static_cast<std::size_t>(k)] = 1;
    lm_.completion.correct(k + 1, false);
  }
  // Their cells on disk settle the price; a completed picture's painting is on disk already.
  if (lm_.flow.isRestart) settlePurchases();
  else lm_.completion.saveTexture();
  co_await engine::seconds(0.01);

  if (auto* t = lm_.mistakeTxt.get()) t->gameObject().setActive(false);
  hide(lm_.sprayBtn);
  hide(lm_.itemLock);
  isBomb = false;
  isUnpick = false;
  clearItemTouchState();
  if (auto* a = ads()) a->bannerShow_1();
}

}  // namespace game
