#pragma once
// BannerRoom: keeps a screen's top captions clear of the banners shown at the top of the screen,
// as a phone layout leaves the advert its strip. Each frame it reads how far the banners reach
// (bannerRoomAtTop) and
//   - moves each item down just below them, shrinking it when it would pass its floor (an item
//     that no longer fits at a tenth of its size is hidden), and back when the banner goes;
//   - sizes each bay (a full-width strip of a panel's backdrop) to the banners' band, so an open
//     panel shows its backdrop under and beside a banner, never the screen below cut through.
// Items and bays are scene objects; the behaviour keeps handles to them and skips dead ones.
#include <vector>

#include "engine/core/engine.h"

namespace game {

class BannerRoom : public engine::Behaviour {
 public:
  static constexpr float kMargin = 8;  // between a banner's lower edge and what lies below it

  // An item whose top edge sits at `top` (in its parent's space, which must span the screen's
  // height like the UI camera) and which may reach down to `floor`. Its current position and
  // scale are its defaults.
  void keepBelow(engine::GameObject& item, float top, float floor);
  // A backdrop strip (pivot at its top, placed at the screen's top edge) sized to the banners.
  void addBay(engine::GameObject& bay);
  // A bay for a full-screen panel centred on the screen, drawn at `depth` in it (above its
  // backdrop, below its card).
  static engine::GameObject& makeBay(engine::GameObject& panel, int depth);

  void update() override;

 private:
  struct Item {
    engine::ObjectRef obj;
    float top, floor, centre, scale;
  };
  std::vector<Item> items_;
  std::vector<engine::ObjectRef> bays_;
  float room_ = -1;
};

}  // namespace game
