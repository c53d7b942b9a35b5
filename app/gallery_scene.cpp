/*
 * Builds a demo scene out of the engine's widgets and keeps parts of it moving. The engine is
 * given build as the scene's builder; it creates everything below one root, with small helpers
 * placing sprites, labels and buttons relative to their parent. The Gallery behaviour on that root
 * ties the parts together: build stores the moving widgets and the status line in it, and the
 * buttons reach it by object and handler name. Positions count from the middle of a 720 by 1280
 * screen, y upward.
 */
#include "app/gallery_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/services/audio_manager.h"

namespace app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Label;
using engine::Sprite;

GameObject* at(GameObject* parent, const std::string& name, float x, float y) {
  GameObject* o = engine::Engine::current().createObject(name, parent);
  o->transform.localPosition = {x, y, 0};
  return o;
}

// The width alone decides the sizing: above 0, both w and h are applied; otherwise h is ignored
// and makePixelPerfect sets the size. A caller that wants a fixed size has to pass both.
Sprite* sprite(GameObject* parent, const std::string& name, float x, float y, const std::string& spriteName,
               float w = 0, float h = 0, int depth = 1) {
  auto* s = at(parent, name, x, y)->addComponent<Sprite>();
  s->setSpriteName(spriteName);
  if (w > 0)
    s->setSize(w, h);
  else
    s->makePixelPerfect();
  s->setDepth(depth);
  return s;
}

// The box grows with the font: size 30 gives a height of 48. The default depth of 3 puts the text
// over a button's background, which is at 2.
Label* label(GameObject* parent, const std::string& name, float x, float y, const std::string& text, int size,
             int depth = 3) {
  auto* l = at(parent, name, x, y)->addComponent<Label>();
  l->setSize(680, static_cast<float>(size) * 1.6f);
  l->setFontSize(size);
  l->setText(text);
  l->setDepth(depth);
  return l;
}

// The gallery's controller: button handlers, the back key and the moving parts.
class Gallery : public engine::Behaviour {
 public:
  Gallery() {
    // These names must match the method strings that build passes to button.
    handles("onTap", &Gallery::onTap);
    handles("onSecond", &Gallery::onSecond);
  }
  // Filled in by build. The status label has to be set, as update and both handlers write to it
  // directly; the other three may stay null, and their motion is then skipped.
  Label* status = nullptr;
  Sprite* timer = nullptr;
  Sprite* bar = nullptr;
  GameObject* mover = nullptr;

  void start() override { glide(true); }
  void update() override {
    const float t = engine::Time::time();
    // The timer empties over five seconds while the bar fills over three: at t = 7 the timer shows
    // 1 - 0.4 = 0.6 and the bar about 0.33.
    if (timer) timer->setFillAmount(1 - std::fmod(t / 5.0f, 1.0f));
    if (bar) bar->setFillAmount(std::fmod(t / 3.0f, 1.0f));
    if (engine::Input::getKeyDown(engine::Key::Back)) {
      engine::log("gallery: back key");
      status->setText("Back key pressed");
    }
  }
  void onTap() {
    game::playSound("snd_btn");
    ++taps_;
    status->setText("Tapped " + std::to_string(taps_) + (taps_ == 1 ? " time" : " times"));
  }
  void onSecond() {
    game::playSound("snd_select");
    status->setText("색칠하기 / ぬりえ");
  }

 private:
  // Each finished tween starts the next one the other way, so the motion needs nothing from
  // update. The first goes right because build places the mover at the left end, -250; the y of
  // 330 repeats build's, which keeps the path level.
  void glide(bool right) {
    if (!mover) return;
    auto* tw = engine::TweenPosition::begin(*mover, 1.5f, {right ? 250.0f : -250.0f, 330, 0});
    tw->onFinished = [this, right] { glide(!right); };
  }
  int taps_ = 0;
};

GameObject* button(GameObject* parent, Gallery* g, const std::string& name, float x, float y, const std::string& text,
                   const std::string& method) {
  Sprite* bg = sprite(parent, name, x, y, "button_bg", 300, 100, 2);
  bg->setType(Sprite::Type::Sliced);
  GameObject* o = &bg->gameObject();
  o->addComponent<engine::Collider>();
  auto* b = o->addComponent<engine::Button>();
  b->target = &g->gameObject();
  b->method = method;
  o->addComponent<engine::ButtonScale>();
  Label* l = label(o, "Label", 0, 4, text, 36);
  // The default box is 680 wide, more than the 300 of the background; 280 leaves 10 units at
  // either side.
  l->setSize(280, 80);
  l->setOutline({0, 0, 0, 0.6f});
  return o;
}

void build(engine::Engine& e) {
  GameObject* root = e.createObject("UI Root");
  auto* cam = root->addComponent<engine::Camera>();
  cam->depth = 10;
  root->addComponent<engine::UiInput>();
  root->addComponent<engine::Focus>();
  auto* g = root->addComponent<Gallery>();

  Sprite* bg = sprite(root, "Background", 0, 0, "white", 720, 1280, -10);
  bg->setColor({0.12f, 0.14f, 0.2f});

  label(root, "Title", 0, 570, "Tessera widget gallery", 44)->setOutline({0, 0, 0, 1});
  label(root, "Latin", 0, 500, "Colour by number", 36)->setColor({1, 0.85f, 0.4f});
  label(root, "Korean", 0, 450, "숫자로 색칠하기", 36)->setColor({0.6f, 0.9f, 1});
  label(root, "Japanese", 0, 400, "ぬりえ ゲーム", 36)->setColor({0.7f, 1, 0.7f});

  // The tween: a coin gliding from side to side.
  g->mover = &sprite(root, "Mover", -250, 330, "icon_gold")->gameObject();

  // Sprites: simple, sliced, filled radial and horizontal.
  sprite(root, "Simple", -260, 200, "icon_bomb");
  Sprite* sliced = sprite(root, "Sliced", -40, 200, "panel_bg", 220, 120);
  sliced->setType(Sprite::Type::Sliced);
  g->timer = sprite(root, "Radial", 200, 200, "timer_fill");
  g->timer->setType(Sprite::Type::Filled);
  g->timer->setFillDirection(Sprite::FillDirection::Radial360);
  Sprite* barBg = sprite(root, "BarBg", 0, 100, "loading_bar_bg", 460, 36);
  barBg->setType(Sprite::Type::Sliced);
  g->bar = sprite(root, "Bar", -220, 100, "loading_bar_fill", 440, 26, 2);
  // With its pivot at the left edge the bar runs from -220 to 220, which leaves 10 units of the
  // 460-wide background at both ends.
  g->bar->setPivot(engine::pivot::Left);
  g->bar->setType(Sprite::Type::Filled);

  // A picture as a texture widget, scaled up with crisp pixels.
  if (auto tex = engine::Resources::loadTexture("LEVEL/1")) {
    auto* tw = at(root, "Picture", -220, -80)->addComponent<engine::TextureWidget>();
    tw->setTexture(tex);
    // The longer side becomes 200 and the shape is kept: a 40 by 50 picture gets k = 4 and is
    // shown at 160 by 200.
    const float k = 200.0f / static_cast<float>(std::max(tex->width(), tex->height()));
    tw->setSize(tex->width() * k, tex->height() * k);
    tw->setDepth(1);
  }

  // Buttons with a click sound and a label that changes.
  button(root, g, "TapButton", 150, -20, "Tap me", "onTap");
  button(root, g, "SecondButton", 150, -140, "색칠 / ぬりえ", "onSecond");
  g->status = label(root, "Status", 0, -230, "Tap a button, press Escape", 30);

  // A clipped scroll view with a column of items.
  GameObject* view = at(root, "Scroll View", 0, -440);
  auto* panel = view->addComponent<engine::Panel>();
  panel->depth = 5;
  panel->clipping = true;
  // The clip area has the same 600 by 320 as the frame sprite below; change them together.
  panel->clipMin = {-300, -160};
  panel->clipMax = {300, 160};
  Sprite* frame = sprite(view, "Frame", 0, 0, "white", 600, 320, 0);
  frame->setColor({0.2f, 0.22f, 0.3f});
  GameObject* content = at(view, "Content", 0, 0);
  const int items = 12;
  for (int i = 0; i < items; ++i) {
    const float y = 110 - i * 90.0f;
    Sprite* item = sprite(content, "Item " + std::to_string(i + 1), 0, y, "level_button_bg", 560, 80, 1);
    item->setType(Sprite::Type::Sliced);
    item->setColor(i % 2 ? Color{1, 0.9f, 0.8f} : Color{0.85f, 0.95f, 1});
    Label* l = label(&item->gameObject(), "Label", 0, 0, "Item " + std::to_string(i + 1), 30, 2);
    l->setColor({0.15f, 0.15f, 0.2f});
  }
  auto* sv = view->addComponent<engine::ScrollView>();
  sv->content = content;
  sv->minY = 0;
  // The last item lies at 110 - 11 * 90 = -880. Raised by the limit of 770 it stops at -110, the
  // mirror of the first item's 110, so both ends keep the same margin.
  sv->maxY = (items - 1) * 90.0f - 220;
}

}  // namespace

void registerGallery(engine::Engine& engine) { engine.registerScene("GALLERY", 99, build); }

}  // namespace app
