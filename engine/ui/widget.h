#pragma once
// UI widgets: components that draw a rectangle on their object. A widget has a size in units,
// a pivot (which point of the rectangle sits on the object's position: (0,0) bottom-left,
// (0.5,0.5) centre), a tint colour whose alpha is its opacity, and a depth that orders it among
// the widgets of its panel (higher draws later, on top). The widget draws through the nearest
// Camera above it, inside the nearest Panel above it.
//
// Every setter bumps version(), so renderers rebuild geometry only for widgets that changed.
// Moving or scaling the object does not bump it; renderers compare transforms themselves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace engine {

namespace pivot {
inline constexpr Vec2 BottomLeft{0, 0}, Bottom{0.5f, 0}, BottomRight{1, 0};
inline constexpr Vec2 Left{0, 0.5f}, Center{0.5f, 0.5f}, Right{1, 0.5f};
inline constexpr Vec2 TopLeft{0, 1}, Top{0.5f, 1}, TopRight{1, 1};
}  // namespace pivot

class Widget : public Behaviour {
 public:
  float width() const { return width_; }
  float height() const { return height_; }
  void setSize(float w, float h);
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 p);
  const Color& color() const { return color_; }
  void setColor(const Color& c);  // tint and opacity together
  float alpha() const { return color_.a; }
  void setAlpha(float a);
  int depth() const { return depth_; }
  void setDepth(int d);
  std::uint64_t version() const { return version_; }

  // The rectangle in the object's local space: pivot on the origin.
  Vec2 localMin() const { return {-pivot_.x * width_, -pivot_.y * height_}; }
  Vec2 localMax() const { return {(1 - pivot_.x) * width_, (1 - pivot_.y) * height_}; }
  // Opacity including every Panel above (what is drawn).
  float finalAlpha() const;
  // A widget that goes away changes the picture: named, so the renderer drops it alone.
  void onDestroy() override { bumpRenderEpochFor(RenderChange::Kind::Widget, componentId()); }
  int drawRole() const override { return 1; }

 protected:
  void touch() {
    ++version_;
    bumpRenderEpochFor(RenderChange::Kind::Widget, componentId());
  }

 private:
  float width_ = 100, height_ = 100;
  Vec2 pivot_ = pivot::Center;
  Color color_ = Color::white();
  int depth_ = 0;
  std::uint64_t version_ = 1;
};

// A small repeated tile (a board's cell) drawn for the size it has on screen: a plain square of the
// sprite's colour, a number centred on it and a hairline on its left and bottom edges, all
// rasterised at that size. It is drawn so where the size is known, inside a cached Panel (an
// axis-aligned Simple sprite); elsewhere the sprite's own picture shows. Below a readable size the
// number is left out and the tile shows farColor (when set) instead of its colour; between that
// size and a comfortable one the two fade into each other as the tile grows. Tiles are the layer's
// ground: a translucent tile shows the panel's cacheBackground through it, not widgets beneath.
struct TileDetail {
  std::string number;  // digits only; anything else is skipped
  Color ink{0, 0, 0, 1};
  Color line = Color::clear();        // alpha 0: no hairline
  Color farColor = Color::clear();    // alpha 0: the sprite's own colour at every size
  // A frame just inside the tile's edge, a tenth of its size and at least a pixel wide, at every
  // size (a mark that must show from far too). Alpha 0: none.
  Color outline = Color::clear();
  // A triangle in the tile's upper right corner, its legs flagLeg of the tile's side, at every size
  // (a mark of the tile's own, such as wrong paint). Alpha 0: none.
  Color flag = Color::clear();
  float flagLeg = 0.36f;
  bool operator==(const TileDetail&) const = default;
};

class Sprite : public Widget {
 public:
  enum class Type : std::uint8_t { Simple, Sliced, Filled };
  // Horizontal fills from the left; Radial360 fills clockwise from the top, as a clock runs out.
  enum class FillDirection : std::uint8_t { Horizontal, Vertical, Radial360 };

  const std::string& spriteName() const { return spriteName_; }
  void setSpriteName(const std::string& name);  // unknown names draw nothing (logged once per name)
  // Sizes the widget to the sprite's own pixel size in the atlas.
  void makePixelPerfect();
  Type type() const { return type_; }
  void setType(Type t);
  float fillAmount() const { return fill_; }
  void setFillAmount(float f);  // clamped to 0..1
  FillDirection fillDirection() const { return fillDirection_; }
  void setFillDirection(FillDirection d);
  // nullptr: no detail.
  const TileDetail* detail() const { return detail_ ? &*detail_ : nullptr; }
  void setDetail(const TileDetail& d);
  void clearDetail();

 private:
  std::optional<TileDetail> detail_;
  std::string spriteName_;
  Type type_ = Type::Simple;
  float fill_ = 1;
  FillDirection fillDirection_ = FillDirection::Horizontal;
};

class Label : public Widget {
 public:
  enum class Align : std::uint8_t { Left, Center, Right };
  const std::string& text() const { return text_; }
  void setText(const std::string& t);  // UTF-8
  int fontSize() const { return fontSize_; }
  void setFontSize(int px);
  Align align() const { return align_; }
  void setAlign(Align a);
  // An outline in this colour (alpha 0: none), for text over busy art.
  const Color& outline() const { return outline_; }
  void setOutline(const Color& c);
  bool bold() const { return bold_; }
  void setBold(bool b);

 private:
  std::string text_;
  int fontSize_ = 32;
  Align align_ = Align::Center;
  Color outline_ = Color::clear();
  bool bold_ = false;
};

class TextureWidget : public Widget {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void setTexture(std::shared_ptr<Texture> t);
  // Sizes the widget to the texture's pixel size.
  void makePixelPerfect();
  // The texture's version() last drawn; renderers re-upload when it moves on.
 private:
  std::shared_ptr<Texture> texture_;
};

// Groups widgets for drawing: its widgets draw together, after panels of lower depth of the same
// camera. An optional clip rectangle (in the panel's local space) hides what lies outside it.
// Its alpha multiplies the opacity of every widget below it.
//
// A cached panel keeps its drawing in a texture of its own, at the size it has on screen, on an
// opaque cacheBackground: a change inside redraws only the changed widgets' rectangles into that
// texture, and moving or zooming the panel moves or scales the texture (it is drawn again at the new
// size once the zoom has stood still for a frame). Worth it for many widgets that rarely change
// (a board of ten thousand cells); the panel's widgets must not overlap other panels' drawing from
// below, since the cache covers what lies under its bounds. The renderer's side of it is
// engine/gfx/renderer/layers.cpp.
class Panel : public Behaviour {
 public:
  Tracked<int> depth = 0;
  Tracked<float> alpha = 1.0f;
  Tracked<bool> clipping = false;
  TrackedVec2 clipMin, clipMax;  // local space of the panel's object
  Tracked<bool> cached = false;
  Tracked<Color> cacheBackground = Color::white();
  // Once awake, a change of its opacity or clip is logged as a change of its object, which the
  // renderer applies without a walk; one of its depth, cache or background asks for the walk.
  void awake() override {
    subject_ = gameObject().id();
    alpha.setSubject(&subject_);
    clipping.setSubject(&subject_);
    clipMin.setSubject(&subject_);
    clipMax.setSubject(&subject_);
  }
  void onDestroy() override { bumpRenderEpoch(); }
  int drawRole() const override { return 3; }

 private:
  std::uint64_t subject_ = 0;
};

// An orthographic camera that draws the widgets below its object. The logical screen (720 x 1280
// pixels) shows the units around the camera's position; size 1 maps one unit to one pixel, and
// smaller sizes zoom in about the camera's position. Cameras draw in depth order.
class Camera : public Behaviour {
 public:
  Tracked<float> orthographicSize = 1.0f;
  Tracked<int> depth = 0;
  // A solid page behind everything: the frame is cleared with the clear colour of the deepest
  // camera that has one (alpha above 0), which costs nothing next to a full-screen sprite.
  Tracked<Color> clearColor = Color::clear();
  // Once awake, a zoom (its size) is logged as a change of its object, which the renderer applies
  // without a walk; a change of its depth or clear colour asks for the walk.
  void awake() override {
    subject_ = gameObject().id();
    orthographicSize.setSubject(&subject_);
  }
  void onDestroy() override { bumpRenderEpoch(); }
  int drawRole() const override { return 2; }
  // Logical screen pixel (origin bottom-left) to the camera's world units, and back.
  Vec2 screenToWorld(Vec2 screen) const;
  Vec2 worldToScreen(Vec2 world) const;

 private:
  std::uint64_t subject_ = 0;
};

}  // namespace engine
