/*
 * Turns pictures into grey thumbnails and shows them on the title's buttons. The pixel work runs
 * once: greyCopy makes the grey image, thumbnailOf darkens its outline, and setImg keeps the
 * result in Vars::loadedImg under the picture's index, while the saved painting is asked for on
 * every call. make builds the object tree and fills the widget references that setImg later tests
 * before use. A tap travels by the handler name "selectLevel", and the object's name is what
 * reaches the stage manager, so whoever makes a button must name it after its picture.
 */
#include "game/title/level_btn.h"

#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "game/services/localised.h"
#include "game/services/theme.h"
#include "game/state/saved_painting.h"
#include "game/state/vars.h"
#include "game/state/own_pictures.h"
#include "game/services/ui_build.h"

namespace game {

namespace {
const Localised kMine{"Mine", "내 그림", "マイ"};

// Marks a picture that could not be loaded in the grey cache, so it is not retried on every visit.
const std::shared_ptr<engine::Texture>& missingPicture() {
  // In the cache a null entry means not tried yet and an empty texture means tried and failed;
  // setImg relies on that difference.
  static const auto none = std::make_shared<engine::Texture>();
  return none;
}
}  // namespace

std::shared_ptr<engine::Texture> greyCopy(const engine::Texture& picture) {
  auto grey = std::make_shared<engine::Texture>(picture.width(), picture.height());
  grey->pointFilter = true;
  const auto& src = picture.bytes();
  // A buffer shorter than the picture's size would be read past its end below, so the copy is
  // returned with no grey written.
  if (src.size() < picture.byteCount()) return grey;
  for (std::size_t i = 0; i + 3 < grey->byteCount(); i += 4) {
    // The weights add up to 1, so white stays white: (255, 128, 0) gives 0.299 + 0.295 + 0 =
    // 0.594.
    const float y = 0.299f * (src[i] / 255.0f) + 0.587f * (src[i + 1] / 255.0f) + 0.114f * (src[i + 2] / 255.0f);
    const engine::Color c(y, y, y, src[i + 3] / 255.0f);
    // Through setPixel's own rounding, so the copy is what a pixel-by-pixel write would give.
    const int p = static_cast<int>(i / 4);
    grey->setPixel(p % picture.width(), p / picture.width(), c);
  }
  grey->apply();
  return grey;
}

std::shared_ptr<engine::Texture> thumbnailOf(const engine::Texture& picture) {
  auto grey = greyCopy(picture);
  const int w = grey->width(), h = grey->height();
  // Outside the image counts as clear, so opaque pixels on the border belong to the outline. Alpha
  // comes from the source picture, which the loop never writes.
  auto clearAt = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h || picture.getPixel(x, y).a < 0.5f; };
  // Drawn at half opacity on white: 0.12 becomes 0.56, over 3:1 from the tile.
  constexpr float kEdge = 0.12f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const engine::Color c = grey->getPixel(x, y);
      // Red alone is enough because the copy has equal channels. Pixels already at or below the
      // edge grey are left, since writing them would make them lighter.
      if (c.a < 0.5f || c.r <= kEdge) continue;
      if (clearAt(x - 1, y) || clearAt(x + 1, y) || clearAt(x, y - 1) || clearAt(x, y + 1)) grey->setPixel(x, y, {kEdge, kEdge, kEdge, c.a});
    }
  grey->apply();
  return grey;
}

LEVEL_BTN::LEVEL_BTN() { handles("selectLevel", &LEVEL_BTN::selectLevel); }

void LEVEL_BTN::setImg(std::int32_t num, bool clear) {
  // Hidden first, so that a painting from an earlier call does not stay visible when one of the
  // returns below is taken.
  if (auto* s = savedImg.get()) s->gameObject().setActive(false);
  if (auto* m = ownMark.get()) m->gameObject().setActive(isOwnPicture(num));
  if (Vars::indexOf(num) < 0) {
    engine::log("setImg: no picture " + std::to_string(num));
    return;
  }
  const auto index = static_cast<std::size_t>(Vars::indexOf(num));
  // The list must grow before the reference below is taken, as a resize could move the entries.
  // New entries in between stay null, so they load when first shown.
  if (Vars::loadedImg.size() <= index) Vars::loadedImg.resize(index + 1);
  auto& cached = Vars::loadedImg[index];
  if (!cached) {
    auto picture = Vars::loadPicture(num);
    cached = picture ? thumbnailOf(*picture) : missingPicture();
  }
  const std::shared_ptr<engine::Texture> grey = cached->empty() ? nullptr : cached;

  if (auto* w = img.get()) {
    w->setTexture(grey);
    w->setColor({1, 1, 1, 0.5f});
  }
  if (auto* mark = clearImg.get()) {
    if (clear) {
      mark->gameObject().setActive(false);
    } else {
      mark->setSpriteName("check");
      mark->gameObject().setActive(true);
      mark->makePixelPerfect();
      if (auto* b = bg.get()) {
        b->setColor({0.9f, 0.9f, 0.9f, 1});
        Theme::tintSurface(*b);
      }
    }
  }
  if (grey)
    if (auto* w = img.get()) {
      engine::Vec2 size = ui::fitSize(grey->width(), grey->height(), kThumbnail);
      w->setSize(size.x, size.y);
    }

  // The game screen rewrites this file: it is decoded again whenever it changed.
  auto painting = grey ? savedPaintingThumbnail(num, grey->width(), grey->height()) : nullptr;
  // The saved layer was hidden at the top and stays so; only the grey thumbnail, if there is one,
  // is seen.
  if (!painting) return;
  if (auto* s = savedImg.get()) {
    s->setTexture(painting);
    s->gameObject().setActive(true);
    engine::Vec2 size = ui::fitSize(painting->width(), painting->height(), kThumbnail);
    s->setSize(size.x, size.y);
  }
}

void LEVEL_BTN::selectLevel() { engine::notify("StageManager", "selectLevel", gameObject().name); }

engine::GameObject* LEVEL_BTN::make(engine::GameObject* parent) {
  engine::GameObject* root = ui::node("LEVEL_BTN", parent);
  auto* back = root->addComponent<engine::Sprite>();
  back->setSpriteName("level_button_bg");
  back->setType(engine::Sprite::Type::Sliced);
  back->setSize(280, 280);
  auto* btn = root->addComponent<LEVEL_BTN>();
  ui::button(*root, *root, "selectLevel");
  btn->bg = back;
  Theme::tintSurface(*back);
  btn->img = ui::texture("img", root, {}, 1);
  btn->savedImg = ui::texture("savedImg", root, {}, 2);
  btn->clearImg = ui::sprite("clearImg", root, "check", {100, -100, 0}, {}, 3);
  auto* mark = ui::label("ownMark", root, localised(kMine), {-78, -112, 0}, 24, {1, 1, 1, 1}, 5);
  mark->setSize(110, 36);
  // A child of the mark, so switching the mark on or off in setImg takes its background along.
  ui::sliced("bg", &mark->gameObject(), "button_bg", {}, {110, 40}, 4)->setColor({0.55f, 0.36f, 0.85f, 1});
  mark->gameObject().setActive(false);
  btn->ownMark = mark;
  return root;
}

}  // namespace game
