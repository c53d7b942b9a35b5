/*
 * Finds each frame how far banners or the storage notice reach down from the top and derives the
 * limit below which captions must stay, with y zero at the screen's centre. Rows are placed every
 * frame because other code may move them; items and bays change only when the reach does.
 * Registering an item or bay resets room_ to -1 to force a new layout.
 */
#include "game/ads/banner_room.h"

#include <algorithm>

#include "engine/ui/widget.h"
#include "game/ads/house_adverts.h"
#include "game/state/storage_notice.h"

namespace game {

void BannerRoom::keepBelow(engine::GameObject& item, float top, float floor) {
  const engine::Vec3 p = item.transform.localPosition;
  items_.push_back({&item, top, floor, p.y, item.transform.localScale.get().x});
  room_ = -1;
}

void BannerRoom::keepRowBelow(std::vector<engine::GameObject*> row, float top) {
  Row r;
  r.top = top;
  for (engine::GameObject* o : row) {
    if (!o) continue;
    const float y = o->transform.localPosition.get().y;
    r.items.push_back({o, y, y});
  }
  rows_.push_back(std::move(r));
}

void BannerRoom::placeRows(float limit) {
  for (Row& r : rows_) {
    // With top 300 and limit 260 the shift is 40, so a base of 200 is placed at 160. If other code
    // then sets 180, that differs from 160 and becomes the new base, placed at 140.
    const float shift = std::max(0.0f, r.top - limit);
    for (RowItem& it : r.items) {
      engine::GameObject* o = it.obj.get();
      if (!o) continue;
      engine::Vec3 p = o->transform.localPosition;
      if (p.y != it.placed) it.base = p.y;  // moved by its screen's own layout
      it.placed = it.base - shift;
      if (p.y != it.placed) {
        p.y = it.placed;
        o->transform.localPosition = p;
      }
    }
  }
}

void BannerRoom::addBay(engine::GameObject& bay) {
  bays_.emplace_back(&bay);
  room_ = -1;
}

// Only builds the strip, hidden and with no height; it must be passed to addBay for update to size
// and show it.
engine::GameObject& BannerRoom::makeBay(engine::GameObject& panel, int depth) {
  engine::GameObject* o = engine::Engine::current().createObject("bannerBay", &panel);
  o->transform.localPosition = {0, static_cast<float>(engine::Screen::height()) / 2, 0};
  auto* bay = o->addComponent<engine::Sprite>();
  bay->setSpriteName("white");
  bay->setPivot(engine::pivot::Top);
  bay->setSize(2000, 0);
  bay->setColor({0.36f, 0.34f, 0.38f, 1});
  bay->setDepth(depth);
  o->setActive(false);
  return *o;
}

void BannerRoom::update() {
  const float room = std::max(bannerRoomAtTop(), StorageNotice::reachFromTop());
  const float screenTop = static_cast<float>(engine::Screen::height()) / 2;
  const float limit = screenTop - room - (room > 0 ? kMargin : 0);
  placeRows(limit);
  if (room == room_) return;
  room_ = room;
  for (const Item& it : items_) {
    engine::GameObject* o = it.obj.get();
    if (!o) continue;
    const float half = it.top - it.centre;  // items are centred on their position
    const float top = std::min(it.top, limit);
    // For top 300, centre 280, floor 200 and limit 230, half is 20 and the factor 30 / 40 = 0.75.
    // The centre goes to 215, which puts the lower edge exactly on the floor.
    const float factor = half > 0 ? std::min(1.0f, (top - it.floor) / (2 * half)) : 1;
    o->setActive(factor >= 0.1f);
    if (factor < 0.1f) continue;
    engine::Vec3 p = o->transform.localPosition;
    p.y = top - half * factor;
    o->transform.localPosition = p;
    o->transform.localScale = {it.scale * factor, it.scale * factor, 1};
  }
  for (const auto& b : bays_) {
    engine::GameObject* o = b.get();
    if (!o) continue;
    o->setActive(room > 0);
    if (auto* s = o->getComponent<engine::Sprite>()) s->setSize(s->width(), room + 2 * kMargin);
  }
}

}  // namespace game
