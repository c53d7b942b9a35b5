// The power-up items: the item panel, the magic pen with its countdown and clock, the bomb, the
// spray, and the effect objects that show them.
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
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ads/ad_mob_manager.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"
#include "game/state/vars.h"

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

float easeOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

// ---- effect objects

void EffectDelete::start() { engine().destroy(&gameObject(), LIFETIME); }
void EffectDelect2::start() { engine().destroy(&gameObject(), LIFETIME); }

void BombBurst::update() {
  elapsed_ += engine::Time::deltaTime();
  const float t = static_cast<float>(elapsed_);
  const float grow = easeOut(std::min(1.f, t / 0.45f));
  const float s = size * (0.25f + 0.85f * grow) / 256.f;
  transform().localScale = {s, s, 1};
  transform().localRotation += 90.f * engine::Time::deltaTime();
  // Bright for a quarter second, then gone by 0.9 s.
  const float a = t < 0.25f ? 1.f : std::max(0.f, 1.f - (t - 0.25f) / 0.65f);
  if (auto* w = gameObject().getComponent<engine::Widget>()) w->setAlpha(a);
}

void SpraySweep::update() {
  elapsed_ += engine::Time::deltaTime();
  // Waypoints in the UI root's space: in from the top left, three passes over the board box.
  static constexpr std::array<engine::Vec2, 5> path{{{-400, 450}, {280, 360}, {-280, 140}, {280, -80}, {0, -200}}};
  const float t = static_cast<float>(std::min(elapsed_, SWEEP) / SWEEP);
  const float seg = t * static_cast<float>(path.size() - 1);
  const std::size_t i = std::min(path.size() - 2, static_cast<std::size_t>(seg));
  float f = seg - static_cast<float>(i);
  f = f * f * (3 - 2 * f);
  const engine::Vec2 p = path[i] + (path[i + 1] - path[i]) * f;
  transform().localPosition = {p.x, p.y, 0};
  const float pulse = 1.f + 0.15f * std::sin(static_cast<float>(elapsed_) * 18.f);
  const float grow = 0.8f + 0.8f * std::min(1.f, static_cast<float>(elapsed_) / 0.3f);
  transform().localScale = {grow * pulse, grow * pulse, 1};
  transform().localRotation = 20.f * std::sin(static_cast<float>(elapsed_) * 5.f);
  if (auto* w = gameObject().getComponent<engine::Widget>()) {
    const float fade = elapsed_ <= SWEEP ? 0.9f : std::max(0.f, 0.9f * (1.f - static_cast<float>(elapsed_ - SWEEP) / 0.45f));
    w->setAlpha(fade);
  }
}

void registerItemEffects() {
  engine::Resources::registerTemplate("brushEffect", [](engine::GameObject* parent) {
    engine::GameObject* o = engine::Engine::current().createObject("brushEffect", parent);
    auto* s = o->addComponent<engine::Sprite>();
    s->setSpriteName("fx_bomb");
    s->setSize(256, 256);
    s->setDepth(5);
    o->addComponent<BombBurst>();
    o->addComponent<EffectDelete>();
    return o;
  });
  engine::Resources::registerTemplate("sprayEffect", [](engine::GameObject* parent) {
    engine::GameObject* o = engine::Engine::current().createObject("sprayEffect", parent);
    auto* t = o->addComponent<engine::TextureWidget>();
    t->setTexture(engine::Resources::loadTexture("fx_spray"));
    t->setSize(256, 256);
    t->setDepth(6);
    o->addComponent<SpraySweep>();
    o->addComponent<EffectDelect2>();
    return o;
  });
}

// ---- paying for items

namespace {
void logUnstored(const char* what, engine::KeyValueStore& prefs) {
  const std::string why = prefs.problem();
  engine::log(std::string("items: ") + what + " " +
              (why.empty() ? "could not be stored" : "is kept in memory until the disk takes it (" + why + ")"));
}
}  // namespace

void LevelManager::payForItem(std::int32_t item, std::int32_t price) {
  price = std::clamp(price, 0, std::max(0, Vars::gold));
  Vars::gold -= price;
  auto& prefs = engine::Engine::current().prefs();
  ItemPayment p;
  p.picture = Vars::selectLevel;
  p.width = pixels.width();
  p.height = pixels.height();
  p.gold = price;
  engine::KeyValueStore::Batch batch(prefs);
  prefs.setInt("gold", Vars::gold);
  ItemPayments(prefs).add(p);
  if (!batch.commit()) logUnstored(("the payment of " + std::to_string(price) + " gold").c_str(), prefs);
  payments_.push_back({item, p});
  if (auto* t = goldTxt.get()) t->setText(std::to_string(Vars::gold));
}

void LevelManager::noteItemCell(std::int32_t item, Index cell) {
  for (auto& b : payments_) {
    if (b.item != item || b.entry.cell.isCell()) continue;
    b.entry.cell = cell;
    auto& prefs = engine::Engine::current().prefs();
    if (!ItemPayments(prefs).setCell(b.entry.id, cell)) logUnstored("the cell an item painted", prefs);
  }
}

void LevelManager::settleUnpainted(std::int32_t item) {
  std::vector<std::int32_t> ids;
  std::erase_if(payments_, [&](const BoardPayment& b) {
    if (b.item != item || b.entry.cell.isCell()) return false;
    ids.push_back(b.entry.id);
    return true;
  });
  if (!ids.empty()) ItemPayments(engine::Engine::current().prefs()).remove(ids);
}

void LevelManager::settlePurchases() {
  std::vector<std::int32_t> ids;
  std::erase_if(payments_, [&](const BoardPayment& b) {
    if (!b.entry.cell.isCell()) return false;
    ids.push_back(b.entry.id);
    return true;
  });
  if (!ids.empty()) ItemPayments(engine::Engine::current().prefs()).remove(ids);
}

void LevelManager::settleOnLeaving(bool discarded) {
  std::vector<std::int32_t> ids;
  std::int32_t refund = 0;
  for (const auto& b : payments_) {
    if (!b.entry.cell.isCell()) {
      if (itemUnpainted_) refund += b.entry.gold;
      ids.push_back(b.entry.id);
    } else if (discarded || !paintingDirty_) {
      ids.push_back(b.entry.id);
    }
  }
  payments_.clear();
  itemUnpainted_ = false;
  if (ids.empty()) return;
  auto& prefs = engine::Engine::current().prefs();
  engine::KeyValueStore::Batch batch(prefs);
  if (refund > 0) {
    engine::log("items: " + std::to_string(refund) + " gold given back for an item that painted nothing");
    Vars::gold = Vars::storedGold(static_cast<std::int64_t>(Vars::gold) + refund);
    prefs.setInt("gold", Vars::gold);
    if (auto* t = goldTxt.get()) t->setText(std::to_string(Vars::gold));
  }
  ItemPayments(prefs).remove(ids);
  if (!batch.commit()) logUnstored("the settling of an item's payment", prefs);
}

// ---- the item panel

void LevelManager::declareItemHandlers() {
  handles("magicPenClick", &LevelManager::magicPenClick);
  handles("bombClick", &LevelManager::bombClick);
  handles("sprayClick", &LevelManager::sprayClick);
  handles("unpickYes", &LevelManager::unpickYes);
  handles("unpickCancel", &LevelManager::unpickCancel);
  handles("magicCancel", &LevelManager::magicCancel);
  handles("setBomb", &LevelManager::setBomb);
}

std::int32_t LevelManager::bombRadius(std::int32_t tapNum) {
  switch (tapNum) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 7;
    default: return 0;
  }
}

void LevelManager::openItemPanel(std::int32_t item, const char* titlePrefix, const char* howtoPrefix,
                                 std::int32_t price) {
  itemUseIdx = item;
  playSound("snd_btn");
  isUnpick = true;
  show(unpickPanel);
  show(itemLock);
  if (auto* p = unpickPanel.get())
    if (auto* g = p->findChild("myGoldTxt"))
      if (auto* l = g->getComponent<engine::Label>()) l->setText(std::to_string(Vars::gold));
  const std::string cc = lowerCountry();
  setCaption(itemTitle, titlePrefix + cc);
  setCaption(itemScript, howtoPrefix + cc);
  if (auto* script = itemScript.get()) {
    engine::GameObject* swatch = script->gameObject().findChild("pixel");
    if (swatch) swatch->setActive(item == 3);
    if (swatch && item == 3 && num >= 0 && num < static_cast<int>(Vars::pickColor.size()))
      if (auto* s = swatch->getComponent<engine::Sprite>()) s->setColor(Vars::pickColor[static_cast<std::size_t>(num)]);
  }
  if (auto* t = itemCostTxt.get()) t->setText(std::to_string(price));
}

// A complete picture has nothing left to paint, and its board takes no taps: an item bought now
// (while the clear panel is on its way, or while the finished board is looked at) would be paid
// for and never used.
bool LevelManager::refuseItemWhenComplete(const char* item) {
  if (!flow.isRestart) return false;
  engine::log(std::string(item) + ": the picture is complete");
  return true;
}

void LevelManager::magicPenClick() {
  if (refuseItemWhenComplete("magicPenClick")) return;
  openItemPanel(1, "magicpencil_", "magicpencil_howto_", ITEM_PRICE);
  AdMobManager* a = ads();
  showAdvertRow(a && a->isRewardAdsReady());
}

void LevelManager::showAdvertRow(bool shown) {
  if (auto* bg = magicPenPanelBg.get()) bg->setSize(bg->width(), shown ? kPanelWithAdvert : kPanelWithoutAdvert);
  if (auto* b = adBtn.get()) b->setActive(shown);
}

void LevelManager::bombClick() {
  engine::log("bombClick");
  if (refuseItemWhenComplete("bombClick")) return;
  num = selectColor;
  openItemPanel(2, "magicbrush_", "magicbrush_howto_", ITEM_PRICE);
}

void LevelManager::sprayClick() {
  engine::log("sprayClick");
  if (refuseItemWhenComplete("sprayClick")) return;
  // The button stays up after its colour is finished (and beside the eraser); with no colour
  // that still has cells there is nothing to price or paint, so the choice is refused.
  if (selectColor < 0 || selectColor >= static_cast<int>(checkCnt.size()) ||
      selectColor >= static_cast<int>(Vars::pickColor.size()) || checkCnt[static_cast<std::size_t>(selectColor)] <= 0) {
    engine::log("sprayClick: no colour selected");
    return;
  }
  num = selectColor;
  sprayPrice_ = checkCnt[static_cast<std::size_t>(selectColor)];
  openItemPanel(3, "magicspray_", "magicspray_howto_", sprayPrice_);
}

void LevelManager::unpickYes() {
  playSound("snd_btn");
  switch (itemUseIdx) {
    case 3:
      hide(unpickPanel);
      if (Vars::gold >= sprayPrice_) {
        isUnpick = false;
        startRoutine(magicSpray(), "magicSpray");
        return;
      }
      break;
    case 2:
      hide(unpickPanel);
      if (Vars::gold >= ITEM_PRICE) {
        isUnpick = false;
        invoke("setBomb", 0.1);  // the tap that confirmed must not set it off
        show(magicBomb);
        if (selectColor < 0) {
          auto open = std::find_if(checkCnt.begin(), checkCnt.end(), [](std::int32_t c) { return c > 0; });
          if (open != checkCnt.end()) selectColor = static_cast<std::int32_t>(open - checkCnt.begin());
        }
        return;
      }
      break;
    case 1:
      hide(unpickPanel);
      if (Vars::gold >= ITEM_PRICE) {
        isUnpick = false;
        itemUnpainted_ = true;  // until the countdown ends
        payForItem(1, ITEM_PRICE);
        magicPen();
        return;
      }
      break;
    default:
      return;
  }
  // Short of gold: the shop opens; isUnpick and the lock stay so that its close brings this panel back.
  shop.showShopPanel();
}

void LevelManager::unpickCancel() {
  playSound("snd_btn");
  if (auto* a = ads()) a->bannerShow_1();
  isBomb = false;
  isUnpick = false;
  cancelInvoke("setBomb");
  hide(unpickPanel);
  hide(itemLock);
  hide(magicBomb);  // a bomb dropped from its reopened panel leaves no armed sign behind
}

// ---- magic pen

void LevelManager::magicPen() {
  for (auto& b : palletBtns) showChild(b.get(), "select", false);
  showChild(resetPixelBtn.get(), "select", false);
  selectColor = 99;
  if (auto* t = mistakeTxt.get()) t->gameObject().setActive(false);
  hide(magicBtn);
  hide(sprayBtn);
  if (auto* a = ads()) a->bannerShow_1();
  startRoutine(timerCount(), "timerCount");
}

engine::Routine LevelManager::timerCount() {
  for (const char* n : {"3", "2", "1"}) {
    if (auto* c = countTxt.get()) {
      c->gameObject().setActive(true);
      c->setText(n);
    }
    co_await engine::seconds(1);
  }
  if (auto* c = countTxt.get()) c->gameObject().setActive(false);
  show(magicTimer);
  if (auto* t = magicTimer.get())
    if (auto* s = t->getComponent<engine::Sprite>()) s->setFillAmount(1);
  magicTime = FullMagicTime;
  itemUnpainted_ = false;
  if (auto* t = magicTimeTxt.get()) t->setText(std::to_string(static_cast<int>(FullMagicTime)));
}

void LevelManager::checkMagicTime() {
  if (auto* t = magicTimer.get())
    if (auto* s = t->getComponent<engine::Sprite>()) s->setFillAmount(FullMagicTime > 0 ? magicTime / FullMagicTime : 0);
  if (auto* t = magicTimeTxt.get()) t->setText(std::to_string(static_cast<int>(magicTime)));
}

void LevelManager::magicCancel() {
  playSound("snd_btn");
  // A completion during the 3-2-1 ends the pen too: the countdown must not start a clock after it.
  stopRoutine("timerCount");
  if (auto* c = countTxt.get()) c->gameObject().setActive(false);
  magicTime = 0;
  itemUnpainted_ = false;
  hide(magicTimer);
  selectColor = -1;
  show(magicBtn);
  hide(itemLock);
  // The pen is over: a pen that painted nothing is paid for its time; what it painted goes to
  // disk now, which settles its price.
  settleUnpainted(1);
  if (!payments_.empty()) saveTexture();
}

// ---- bomb

void LevelManager::setBomb() { isBomb = true; }

void LevelManager::clearItemTouchState() {
  isMove = isDrag = false;
  startPos = targetStartPos = touch1 = touch2 = {0, 0};
}

void LevelManager::useBomb(std::int32_t x, std::int32_t y) {
  const std::int32_t r = bombRadius(Vars::tapNum);
  if (engine::GameObject* fx = engine::Resources::instantiate(brushEffect, parent.get())) {
    // Centred on the tapped cell and as wide as the painted disc.
    fx->transform.localPosition = {pixelSize * (static_cast<float>(x) + 0.5f), pixelSize * (static_cast<float>(y) + 0.5f), 0};
    fx->transform.localRotation = static_cast<float>(randomDegrees());
    if (auto* burst = fx->getComponent<BombBurst>()) burst->size = std::max(2.f * static_cast<float>(r), 3.f) * pixelSize * 1.15f;
  }

  // Paid before its cells are painted (the gold cannot change in between), so that the record
  // names its first cell before a completion in the middle of the painting saves it.
  const bool pays = Vars::gold >= ITEM_PRICE;
  if (pays) payForItem(2, ITEM_PRICE);
  itemPainting_ = 2;
  const int W = Vars::colors.width(), H = Vars::colors.height();
  for (int i = 0; i < W; ++i)
    for (int j = 0; j < H; ++j) {
      if (colorsMatch(Vars::colors.at(i, j), Color::clear())) continue;
      const long dx = i - x, dy = j - y;
      if (dx * dx + dy * dy >= static_cast<long>(r) * r) continue;  // strictly inside the radius
      if (PIXEL* c = pixels.at(i, j)) c->setColor(c->color);
    }
  itemPainting_ = 0;
  settleUnpainted(2);
  if (pays) saveTexture();  // its cells on disk settle the price
  isUnpick = false;
  isBomb = false;
  clearItemTouchState();
  hide(magicBomb);
  hide(itemLock);
  // The colour chosen before the bomb comes back, unless the bomb finished it.
  if (num >= 0 && num < static_cast<int>(palletBtns.size()) && num < static_cast<int>(checkCnt.size()) &&
      checkCnt[static_cast<std::size_t>(num)] > 0)
    colorBtnClick(palletBtns[static_cast<std::size_t>(num)].get());
}

// ---- spray

engine::Routine LevelManager::magicSpray() {
  const std::int32_t k = num;  // the colour selected when the spray was chosen, for every step
  if (k < 0 || k >= static_cast<int>(Vars::pickColor.size()) || k >= static_cast<int>(checkCnt.size())) {
    engine::log("magicSpray: no colour " + std::to_string(k));
    co_return;
  }
  const Color colour = Vars::pickColor[static_cast<std::size_t>(k)];
  if (engine::GameObject* fx = engine::Resources::instantiate(sprayEffect, uiPanel.get())) {
    fx->transform.localPosition = kSprayStart;
    if (auto* t = fx->getComponent<engine::TextureWidget>()) t->setColor({colour.r, colour.g, colour.b, 0.9f});
  }
  itemUnpainted_ = true;
  payForItem(3, sprayPrice_);
  co_await engine::seconds(1.5);
  itemPainting_ = 3;

  const int W = Vars::colors.width(), H = Vars::colors.height();
  for (int y = H - 1; y >= 0; --y)
    for (int x = 0; x < W; ++x) {
      if (colorsMatch(Vars::colors.at(x, y), Color::clear())) continue;
      PIXEL* c = pixels.at(x, y);
      if (!c || c->num != k + 1) continue;
      if (!c->correct) {
        ++correctCount;
        engine::log("correct : " + std::to_string(correctCount));
        paintedRight({x, y});
      }
      c->showSolid(colour);
    }
  itemPainting_ = 0;
  itemUnpainted_ = false;
  settleUnpainted(3);  // every cell of the colour was painted by hand in the wait
  // Cells painted by hand during the wait may have finished the colour already; finishing it twice
  // would complete the picture twice.
  if (checkCnt[static_cast<std::size_t>(k)] > 0) {
    checkCnt[static_cast<std::size_t>(k)] = 1;
    correct(k + 1, false);
  }
  // Their cells on disk settle the price; a completed picture's painting is on disk already.
  if (flow.isRestart) settlePurchases();
  else saveTexture();
  co_await engine::seconds(0.01);

  if (auto* t = mistakeTxt.get()) t->gameObject().setActive(false);
  hide(sprayBtn);
  hide(itemLock);
  isBomb = false;
  isUnpick = false;
  clearItemTouchState();
  if (auto* a = ads()) a->bannerShow_1();
}

}  // namespace game
