#include "game/title/search_field.h"

#include <SDL.h>

#include "engine/core/input.h"
#include "engine/gfx/text_raster.h"
#include "engine/ui/focus.h"
#include "game/services/localised.h"
#include "engine/io/resources.h"

namespace game {

namespace {

// The query's last character off, whole: UTF-8 continuation bytes go with their lead byte.
void eraseLast(std::string& s) {
  // A Korean letter of bytes EA B0 80 loses 80 and B0, which are continuation bytes, and then EA,
  // where the loop stops. An ASCII letter stops it at once.
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// Counted in bytes, not letters: 64 bytes hold 21 Korean letters of three bytes each.
constexpr std::size_t kMaxQuery = 64;

const Localised kHint{"Search", "검색", "さがす"};

// The code point starting at s[i], and its length in bytes (a broken sequence is one byte).
char32_t codePoint(const std::string& s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  if (len == 1) return c;
  char32_t cp = c & (0x3F >> (len - 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// Pictographs and their modifiers: the caption fonts have no glyph for them, so they would show
// as blanks in the box; the names searched hold none either.
bool isPictograph(char32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0x200D || (cp >= 0x2B00 && cp <= 0x2BFF) || (cp >= 0xE0000 && cp <= 0xE007F);
}

// Whether `q` with its cursor fits the box at the query's own size: the label shrinks what is
// wider, and a query kept readable is better than one that dwindles to a line.
bool fitsBox(const std::string& q, const engine::Label& l) {
  static engine::TextRaster raster(engine::Resources::root() / "fonts");
  SDL_Surface* drawn = raster.render(q + "|", {l.fontSize()}, 0);
  if (!drawn) return true;
  const bool fits = static_cast<float>(drawn->w) <= l.width();
  SDL_FreeSurface(drawn);
  return fits;
}

}  // namespace

bool SearchField::focused() const {
  auto* f = engine::Focus::current();
  return f && f->focused() == &gameObject();
}

void SearchField::onClick() {
  if (auto* f = engine::Focus::current()) f->focus(&gameObject(), false);
}

void SearchField::setQuery(const std::string& q) {
  // update() calls this each frame, so without this return onChange would run each frame and the
  // list would be laid out again and again.
  if (q == query_) return;
  query_ = q;
  show();
  if (onChange) onChange(query_);
}

bool SearchField::clear() {
  if (query_.empty()) return false;
  setQuery("");
  return true;
}

void SearchField::show() {
  if (auto* l = text.get()) {
    // The hint in the language shown now: the title may be built before the language is applied.
    const std::string shownHint = hint.empty() ? localised(kHint) : hint;
    l->setText(query_.empty() && !focused() ? shownHint : query_ + (focused() ? "|" : ""));
    l->setAlpha(query_.empty() && !focused() ? 0.8f : 1.0f);  // the hint lighter, still easy to read
  }
  if (auto* c = clearBtn.get()) c->setActive(!query_.empty());
}

void SearchField::update() {
  engine::InputState& in = engine().input();
  const bool mine = focused();
  in.wantText(mine);
  if (mine) {
    std::string q = query_;
    if (in.keyDown(engine::Key::Erase)) eraseLast(q);
    const std::string& typed = in.typedText();
    for (std::size_t i = 0, len = 1; i < typed.size(); i += len) {
      const char32_t cp = codePoint(typed, i, len);
      if (cp < 0x20 || cp == 0x7f || isPictograph(cp)) continue;
      const std::string more = q + typed.substr(i, len);
      if (more.size() > kMaxQuery || (text.get() && !fitsBox(more, *text.get()))) break;  // the box is full
      q = more;
    }
    setQuery(q);
  }
  show();
}

// Withdraws the request for text that update() may have left switched on.
void SearchField::onDestroy() { engine().input().wantText(false); }

}  // namespace game
