#include "game/services/theme.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/gfx/texture.h"
#include "engine/ui/atlas.h"
#include "engine/io/kv_store.h"
#include "engine/io/settings.h"
#include "engine/platform/desktop_appearance.h"
#include "engine/ui/widget.h"
#include "engine/io/player_data.h"

namespace game {

namespace {

constexpr engine::Color rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }

std::filesystem::path configHome() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;  // relative paths are ignored
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::filesystem::path(h) / ".config";
  return {};
}

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  const auto b = s.find_last_not_of(" \t\r");
  // A string of blanks has no first character to keep, so it must be caught before a is used as a
  // position.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Perceived brightness, from 0 for black to 1 for white. The day ink (70, 62, 58) comes to about
// 0.25, under the 0.45 limit for dark captions in applyToScene().
float lightness(const engine::Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

engine::Color withAlpha(engine::Color c, float a) {
  c.a = a;
  return c;
}

// A caption drawn into a picture ("pause_en", "gold_kr", ...): dark ink that no tint can lighten.
bool isCaptionPicture(const std::string& name) {
  for (const char* suffix : {"_en", "_kr", "_jp"})
    if (name.size() > 3 && name.compare(name.size() - 3, 3, suffix) == 0) return true;
  return false;
}

bool isCard(const std::string& name) { return name == "panel_bg"; }

}  // namespace

namespace {

// Dark lettering of a caption picture turned to the night's ink, its coverage kept; coloured
// marks (the logo's letters, an icon) keep their colours.
void lightenLettering(engine::Texture& t) {
  const engine::Color ink = Theme::night().ink;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      const engine::Color c = t.getPixel(x, y);
      if (c.a > 0 && lightness(c) < 0.4f) t.setPixel(x, y, withAlpha(ink, c.a));
    }
}

// An unselected size tab ("small1_en"): a light plate with grey lettering. At night the plate
// takes the bar's colour and the lettering the night's ink, the edges between blended alike.
bool isQuietTab(const std::string& name) {
  for (const char* p : {"small1_", "middle1_", "large1_"})
    if (name.starts_with(p)) return true;
  return false;
}

void nightTab(engine::Texture& t) {
  const ThemeColours& n = Theme::night();
  const engine::Color plate{n.bar.r + 0.08f, n.bar.g + 0.08f, n.bar.b + 0.09f, 1};
  constexpr float kPlate = 0.92f, kLetter = 0.47f;  // the day's plate and lettering
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      const engine::Color c = t.getPixel(x, y);
      if (c.a <= 0) continue;
      const float k = std::clamp((kPlate - lightness(c)) / (kPlate - kLetter), 0.f, 1.f);
      t.setPixel(x, y, {plate.r + (n.ink.r - plate.r) * k, plate.g + (n.ink.g - plate.g) * k,
                        plate.b + (n.ink.b - plate.b) * k, c.a});
    }
}

// An atlas sprite's picture as a texture of its own, upright as textures are (bottom row first).
std::shared_ptr<engine::Texture> atlasPicture(const std::string& name) {
  const engine::Atlas& atlas = engine::Atlas::main();
  const engine::AtlasSprite* sp = atlas.find(name);
  if (!sp || sp->page < 0 || sp->page >= static_cast<int>(atlas.pages().size())) return nullptr;
  const engine::Texture& page = *atlas.pages()[static_cast<std::size_t>(sp->page)];
  auto t = std::make_shared<engine::Texture>(sp->w, sp->h);
  // Sprite rectangles count from the page's top.
  for (int y = 0; y < sp->h; ++y)
    for (int x = 0; x < sp->w; ++x) t->setPixel(x, y, page.getPixel(sp->x + x, page.height() - sp->y - sp->h + y));
  return t;
}

// Draws its sprite's picture with the lettering lit in the sprite's place, and follows the
// sprite's picture (a language change), size and opacity.
class NightLettering : public engine::Behaviour {
 public:
  engine::ComponentRef<engine::Sprite> sprite;
  engine::ComponentRef<engine::TextureWidget> copy;
  std::string shown;
  float alpha = 1;

  void sync() {
    auto* s = sprite.get();
    auto* c = copy.get();
    if (!s || !c) return;
    if (s->spriteName() != shown) {
      shown = s->spriteName();
      auto t = atlasPicture(shown);
      if (t) isQuietTab(shown) ? nightTab(*t) : lightenLettering(*t);
      c->setTexture(std::move(t));
    }
    // The sprite keeps its place, size and click; its own picture is hidden under the copy.
    if (s->alpha() > 0) {
      alpha = s->alpha();
      s->setAlpha(0);
    }
    c->setSize(s->width(), s->height());
    c->setPivot(s->pivot());
    c->setDepth(s->depth());
    c->setAlpha(alpha);
  }
  void update() override { sync(); }
};

// A caption picture whose lettering is dark on a clear ground (a heading, a how-to text), or an
// unselected tab: what night mode redraws.
bool redrawnAtNight(const std::string& name) {
  if (!isCaptionPicture(name)) return false;
  if (isQuietTab(name)) return true;
  // An item's name stands on its orange ribbon, whose dark lettering reads as well at night.
  for (const char* ribbon : {"magicpencil_", "magicbrush_", "magicspray_"})
    if (name.starts_with(ribbon) && name.size() == std::string(ribbon).size() + 2) return false;
  static std::unordered_map<std::string, bool> known;
  auto [it, fresh] = known.try_emplace(name, false);
  if (!fresh) return it->second;
  const auto t = atlasPicture(name);
  if (!t) return false;
  long dark = 0, light = 0;
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) {
      const engine::Color c = t->getPixel(x, y);
      if (c.a < 0.9f) continue;
      if (lightness(c) < 0.4f) ++dark;
      if (lightness(c) > 0.75f) ++light;
    }
  // A button's pill or a plate is light or coloured all over; lettering alone is mostly clear.
  return it->second = dark > 0 && light * 20 < dark;
}

}  // namespace

void Theme::backLogo(engine::Sprite& logo) {
  if (!night_ || logo.gameObject().getComponent<NightLettering>()) return;
  // A child of the logo, so it follows wherever the layout moves or shrinks the logo.
  engine::GameObject& o = logo.gameObject();
  engine::GameObject* lit = o.engine().createObject(o.name + "Lit", &o);
  auto* copy = lit->addComponent<engine::TextureWidget>();
  auto* follow = o.addComponent<NightLettering>();
  follow->sprite = engine::ComponentRef<engine::Sprite>(&logo);
  follow->copy = engine::ComponentRef<engine::TextureWidget>(copy);
  follow->sync();
}

std::shared_ptr<engine::Texture> Theme::captionImage(std::shared_ptr<engine::Texture> image) {
  if (!night_ || !image) return image;
  auto lit = std::make_shared<engine::Texture>(*image);
  lightenLettering(*lit);
  return lit;
}

void Theme::tintSurface(engine::Sprite& s) {
  if (!night_) return;
  const engine::Color c = s.color();
  if (lightness(c) < 0.6f) return;  // already a coloured control, not a surface
  // Slightly darker surfaces (a cleared picture's button) stay a step apart.
  const float step = 1 - lightness(c);
  engine::Color p = night().panel;
  p = {p.r + step, p.g + step, p.b + step, c.a};
  s.setColor(p);
}

void Theme::applyToScene(engine::Engine& e) {
  if (!night_) return;
  const ThemeColours& n = night();
  // Caption pictures with dark lettering are redrawn lit, so every card can go dark.
  std::vector<engine::Sprite*> lettering;
  e.forEachObject([&](engine::GameObject& o) {
    if (o.destroyed() || o.survivesLoad()) return;
    for (const auto& c : o.components()) {
      if (auto* cam = dynamic_cast<engine::Camera*>(c.get())) {
        if (cam->clearColor.get().a > 0) cam->clearColor = n.page;
      } else if (auto* panel = dynamic_cast<engine::Panel*>(c.get())) {
        if (lightness(panel->cacheBackground.get()) > 0.7f) panel->cacheBackground = n.page;
      } else if (auto* label = dynamic_cast<engine::Label*>(c.get())) {
        if (lightness(label->color()) < 0.45f) label->setColor(withAlpha(n.ink, label->color().a));
      } else if (auto* sprite = dynamic_cast<engine::Sprite*>(c.get())) {
        const std::string& name = sprite->spriteName();
        if (name == "white" && lightness(sprite->color()) > 0.7f) sprite->setColor(withAlpha(n.bar, sprite->color().a));
        else if (name == "level_button_bg") tintSurface(*sprite);
        else if (isCard(name)) tintSurface(*sprite);
        else if (redrawnAtNight(name)) lettering.push_back(sprite);
      }
    }
  });
  // Not inside the walk: each adds an object and a component.
  for (engine::Sprite* s : lettering) backLogo(*s);
}

const ThemeColours& Theme::day() {
  // Filled by position, in the order of ThemeColours: page, panel, bar, ink, softInk, cellEdge.
  // night() must keep the same order.
  static const ThemeColours c{rgb(246, 244, 240), rgb(255, 255, 255), rgb(255, 255, 255),
                              rgb(70, 62, 58),    rgb(130, 122, 118), rgb(214, 210, 204)};
  return c;
}

const ThemeColours& Theme::night() {
  static const ThemeColours c{rgb(28, 29, 34),    rgb(44, 46, 54),    rgb(38, 40, 47),
                              rgb(232, 230, 226), rgb(168, 166, 172), rgb(70, 72, 80)};
  return c;
}

bool Theme::isNight() { return night_; }

std::optional<bool> Theme::desktopPrefersDark(const std::filesystem::path& config) {
  if (const char* t = std::getenv("GTK_THEME"); t && *t) {
    const std::string theme = t;
    // Once GTK_THEME is set it settles the matter: a name without the ending means light, and
    // neither the portal nor the files are asked.
    return theme.size() >= 5 && theme.compare(theme.size() - 5, 5, ":dark") == 0;
  }
  // No answer or no preference falls through to the files.
  if (auto scheme = engine::portalColorScheme(); scheme && *scheme != engine::ColorScheme::NoPreference)
    return *scheme == engine::ColorScheme::Dark;
  for (const char* file : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
    std::ifstream in(config / file);
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      if (eq == std::string::npos || trim(line.substr(0, eq)) != "gtk-application-prefer-dark-theme") continue;
      const std::string v = trim(line.substr(eq + 1));
      // The first matching line ends the search, so the GTK 4 file goes before the GTK 3 one. A
      // file that cannot be opened yields no lines and is passed over.
      return v == "1" || v == "true";
    }
  }
  return std::nullopt;
}

Theme::Mode Theme::mode() {
  auto& prefs = engine::prefs();
  if (prefs.hasKey("nightMode")) {
    const int v = prefs.getInt("nightMode");
    return v == 2 ? Mode::Auto : v != 0 ? Mode::On : Mode::Off;
  }
  const std::string setting = engine::Settings::get("ui.night_mode", "auto");
  return setting == "on" ? Mode::On : setting == "off" ? Mode::Off : Mode::Auto;
}

void Theme::load() {
  switch (mode()) {
    case Mode::On: night_ = true; break;
    case Mode::Off: night_ = false; break;
    case Mode::Auto: night_ = desktopPrefersDark(configHome()).value_or(false); break;
  }
}

void Theme::setNight(bool on) {
  night_ = on;
  engine::prefs().setInt("nightMode", on ? 1 : 0);
}

Theme::Mode Theme::cycleMode() {
  const Mode next = mode() == Mode::Auto ? Mode::On : mode() == Mode::On ? Mode::Off : Mode::Auto;
  engine::prefs().setInt("nightMode", next == Mode::Auto ? 2 : next == Mode::On ? 1 : 0);
  load();
  return next;
}

}  // namespace game
