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
  // Controls side by side whose highest edge is at `top`: they move down by one amount, so that
  // none lies under the band. Where other code moves one of them, its new place is its default.
  void keepRowBelow(std::vector<engine::GameObject*> row, float top);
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
  struct RowItem {
    engine::ObjectRef obj;
    float base = 0, placed = 0;  // default height, and where it was last put
  };
  struct Row {
    std::vector<RowItem> items;
    float top = 0;
  };
  void placeRows(float limit);
  std::vector<Item> items_;
  std::vector<Row> rows_;
  std::vector<engine::ObjectRef> bays_;
  float room_ = -1;
};

}  // namespace game
