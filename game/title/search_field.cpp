/*
 * Edits a search text from the keyboard while the field has the focus. Each frame update() builds
 * the new text from the erase key and the typed bytes and hands it to setQuery(), the single place
 * where the query changes and onChange is called. show() then redraws the caret, the hint and the
 * clear button.
 */
#include "game/title/search_field.h"

#include "engine/core/input.h"
#include "engine/ui/focus.h"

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
    l->setText(query_.empty() && !focused() ? hint : query_ + (focused() ? "|" : ""));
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
    // Control bytes and DEL are dropped. Bytes from 0x80 up pass, since they are parts of UTF-8
    // letters.
    for (char c : in.typedText())
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) q += c;
    while (q.size() > kMaxQuery) eraseLast(q);
    setQuery(q);
  }
  // Needed without a change of text too, because gaining or losing the focus changes the caret and
  // the hint.
  show();
}

// Withdraws the request for text that update() may have left switched on.
void SearchField::onDestroy() { engine().input().wantText(false); }

}  // namespace game
