#include "game/services/theme.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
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
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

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

// Whether one of the object's own sprites shows a picture whose name passes `test`.
template <class Test>
bool showsSprite(const engine::GameObject& o, Test test) {
  for (const auto& c : o.components())
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(c.get()); sprite && test(sprite->spriteName())) return true;
  return false;
}

bool isCard(const std::string& name) { return name == "panel_bg"; }

// A card among the object's own parts or its children's.
bool holdsCard(const engine::GameObject& o) {
  if (showsSprite(o, isCard)) return true;
  for (const engine::GameObject* child : o.transform.children())
    if (showsSprite(*child, isCard)) return true;
  return false;
}

bool holdsCaptionPicture(const engine::GameObject& o) {
  if (showsSprite(o, isCaptionPicture)) return true;
  for (const engine::GameObject* child : o.transform.children())
    if (holdsCaptionPicture(*child)) return true;
  return false;
}

}  // namespace

void Theme::backLogo(engine::Sprite& logo) {
  if (!night_) return;
  // A child of the logo, so it follows wherever the layout moves or shrinks the logo.
  engine::GameObject& o = logo.gameObject();
  engine::GameObject* card = o.engine().createObject("logoCard", &o);
  auto* s = card->addComponent<engine::Sprite>();
  s->setSpriteName("button_bg");
  s->setType(engine::Sprite::Type::Sliced);
  const engine::Vec3 k = o.transform.localScale;
  s->setSize(logo.width() + 36 / std::max(k.x, 0.01f), logo.height() + 14 / std::max(k.y, 0.01f));
  s->setColor({0.94f, 0.93f, 0.96f, 1});
  s->setDepth(logo.depth() - 1);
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
  // A card that shows a caption picture ("Paused", "Gold", an item's how-to) stays light, as the
  // logo's card does: that dark ink would vanish on a dark card. Its labels keep their dark ink.
  std::unordered_map<const engine::GameObject*, bool> lightCard;
  auto keepsLightCard = [&](const engine::GameObject& o) {
    auto [it, fresh] = lightCard.try_emplace(&o, false);
    if (fresh) it->second = holdsCard(o) && holdsCaptionPicture(o);
    return it->second;
  };
  auto onLightCard = [&](const engine::GameObject& o) {
    for (const engine::GameObject* g = o.transform.parent(); g; g = g->transform.parent())
      if (keepsLightCard(*g)) return true;
    return false;
  };
  e.forEachObject([&](engine::GameObject& o) {
    if (o.destroyed() || o.survivesLoad()) return;
    for (const auto& c : o.components()) {
      if (auto* cam = dynamic_cast<engine::Camera*>(c.get())) {
        if (cam->clearColor.get().a > 0) cam->clearColor = n.page;
      } else if (auto* panel = dynamic_cast<engine::Panel*>(c.get())) {
        if (lightness(panel->cacheBackground.get()) > 0.7f) panel->cacheBackground = n.page;
      } else if (auto* label = dynamic_cast<engine::Label*>(c.get())) {
        if (lightness(label->color()) < 0.45f && !onLightCard(o)) label->setColor(withAlpha(n.ink, label->color().a));
      } else if (auto* sprite = dynamic_cast<engine::Sprite*>(c.get())) {
        const std::string& name = sprite->spriteName();
        if (name == "white" && lightness(sprite->color()) > 0.7f) sprite->setColor(withAlpha(n.bar, sprite->color().a));
        else if (name == "level_button_bg") tintSurface(*sprite);
        else if (isCard(name) && !(o.transform.parent() && keepsLightCard(*o.transform.parent()))) tintSurface(*sprite);
      }
    }
  });
}

const ThemeColours& Theme::day() {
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
    return theme.size() >= 5 && theme.compare(theme.size() - 5, 5, ":dark") == 0;
  }
  if (auto scheme = engine::portalColorScheme(); scheme && *scheme != engine::ColorScheme::NoPreference)
    return *scheme == engine::ColorScheme::Dark;
  for (const char* file : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
    std::ifstream in(config / file);
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      if (eq == std::string::npos || trim(line.substr(0, eq)) != "gtk-application-prefer-dark-theme") continue;
      const std::string v = trim(line.substr(eq + 1));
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
