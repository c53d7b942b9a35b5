#pragma once
// LEVEL_BTN: one picture button of the title list, made from the template "LEVEL_BTN". Its object
// is named by the picture's 1-based number; it shows the grey thumbnail (cached in Vars::loadedImg
// for the whole run), the saved painting over it when one exists, and the cleared mark. A tap sends
// "selectLevel" with the button's name to the object "StageManager".
#include <cstdint>
#include <memory>

#include "engine/core/engine.h"
#include "engine/gfx/texture.h"
#include "engine/ui/widget.h"

namespace game {

// The grey, alpha-keeping copy of a picture (y = 0.299 r + 0.587 g + 0.114 b), point filtered.
std::shared_ptr<engine::Texture> greyCopy(const engine::Texture& picture);

// The thumbnail of a picture not yet cleared: its grey copy with the light pixels of its outline
// (opaque, beside a clear one or the image's edge) darkened, so that a light picture (a white
// heart, a dove) stays visible at half opacity on its white tile.
std::shared_ptr<engine::Texture> thumbnailOf(const engine::Texture& picture);

class LEVEL_BTN : public engine::Behaviour {
 public:
  static constexpr const char* kTemplate = "LEVEL_BTN";
  static constexpr float kThumbnail = 250;

  engine::ComponentRef<engine::Sprite> bg;       // background, tinted when cleared
  engine::ComponentRef<engine::Sprite> clearImg;  // the cleared mark
  engine::ComponentRef<engine::TextureWidget> img;       // grey thumbnail at half opacity
  engine::ComponentRef<engine::TextureWidget> savedImg;  // the saved painting, when its file exists
  engine::ComponentRef<engine::Label> ownMark;           // shown on the player's own pictures

  LEVEL_BTN();
  // Shows picture num (1-based); clear is true for a picture not yet cleared. Makes and caches the
  // grey copy the first time a picture is seen in this run; reads the saved painting every time.
  // A picture whose resource is missing shows no thumbnail (and is logged once per run).
  void setImg(std::int32_t num, bool clear);
  void selectLevel();

  // The template's factory: the button tree under parent, at its origin.
  static engine::GameObject* make(engine::GameObject* parent);
};

}  // namespace game
