// The undo part of the game screen (undo_history.h): the steps, taking paint back and giving it
// again, and the two controls with their icons drawn at run time.
#include "game/play/undo_history.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/gfx/texture.h"
#include "engine/core/log.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/board/board_aids.h"
#include "game/board/board_sprites.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/show_hide.h"

namespace game {

namespace {

constexpr float kPortraitSize = 88, kWideSize = 68;
engine::GameObject* makeControl(engine::GameObject* ui, const char* name, bool mirrored, engine::GameObject* target, const char* method) {
  engine::GameObject* o = engine::Engine::current().createObject(name, ui);
  auto* w = o->addComponent<engine::TextureWidget>();
  // Both icons are drawn on the first call only and shared from then on, so building the controls
  // again for another screen draws nothing.
  static const std::shared_ptr<engine::Texture> undoIcon = board_sprites::smooth(board_sprites::undoArrow(96, false)),
                                                 redoIcon = board_sprites::smooth(board_sprites::undoArrow(96, true));
  w->setTexture(mirrored ? redoIcon : undoIcon);
  w->setSize(kPortraitSize, kPortraitSize);
  w->setDepth(1);
  o->addComponent<engine::Collider>();
  o->addComponent<engine::ButtonScale>();
  auto* b = o->addComponent<engine::Button>();
  b->target = target;
  b->method = method;
  return o;
}

}  // namespace

// A correct cell never counts as wrong, so a cell is in one of three states: correct, wrong, or
// neither. The paint is copied in every case but matters only while `wrong` is set.
UndoHistory::CellState UndoHistory::stateOf(const PIXEL& c) { return {c.correct, !c.correct && c.wrongPaint(), c.chechColor}; }

void UndoHistory::note(const PIXEL& c) {
  // The insert fails for a cell the step already holds, so a stroke that crosses a cell twice
  // keeps the state from before the first crossing.
  if (!openCells_.insert({c.cell.x, c.cell.y}).second) return;  // its state before the step is noted
  open_.push_back({c.cell, stateOf(c), {}});
}

// Reads each noted cell as it is on the board now, so it must run after the step's paint has been
// applied.
void UndoHistory::close() {
  if (open_.empty()) return;
  Step step;
  for (Change& ch : open_) {
    PIXEL* c = lm_.pixels.at(ch.cell.x, ch.cell.y);
    if (!c) continue;
    ch.after = stateOf(*c);
    // Paint is compared only for a cell that ends up wrong. A cell wrong in red, erased and
    // painted the same red again within one step counts as unchanged.
    const bool same = ch.after.correct == ch.before.correct && ch.after.wrong == ch.before.wrong &&
                      (!ch.after.wrong || colorsMatch(ch.after.paint, ch.before.paint));
    if (!same) step.push_back(ch);
  }
  open_.clear();
  openCells_.clear();
  // Returning here leaves undone_ alone, so a gesture that changed nothing does not cost the
  // player the redo steps.
  if (step.empty()) return;
  done_.push_back(std::move(step));
  // With 200 steps kept, the 201st pushes out the first.
  if (done_.size() > LIMIT) done_.pop_front();
  // The undone steps were recorded against a board that this new step has just changed, so they
  // can no longer be given again.
  undone_.clear();
}

void UndoHistory::clear() {
  open_.clear();
  openCells_.clear();
  done_.clear();
  undone_.clear();
}

bool UndoHistory::allowed() const {
  // A complete picture (its clear is recorded at once) is never undone into an incomplete one;
  // nothing is taken back under a panel, with an item in hand, or before the board is built.
  return lm_.isStart && !lm_.flow.isRestart && !lm_.flow.isPause && !lm_.items.isUnpick && !lm_.items.isBomb &&
         !lm_.shop.isShopOpen;
}

bool UndoHistory::undo() { return step(done_, undone_, true, "undo"); }

bool UndoHistory::redo() { return step(undone_, done_, false, "redo"); }

bool UndoHistory::step(std::deque<Step>& from, std::deque<Step>& to, bool back, const char* what) {
  // A step still open becomes the newest one, so undo takes it back first. For redo, an open step
  // that changed something empties undone_, and there is then nothing to redo.
  close();
  if (from.empty() || !allowed()) {
    engine::log(std::string(what) + (from.empty() ? ": nothing to " + std::string(what) : ": not now"));
    return false;
  }
  Step step = std::move(from.back());
  from.pop_back();
  playSound("snd_btn");
  apply(step, back);
  // Pushed straight onto the other stack, because close() would empty undone_ and lose the
  // remaining redo steps.
  to.push_back(std::move(step));
  return true;
}

void UndoHistory::apply(const Step& step, bool before) {
  std::vector<Index> reopened;
  auto put = [&](const Change& ch) {
    PIXEL* c = lm_.pixels.at(ch.cell.x, ch.cell.y);
    if (!c) return;
    const CellState& s = before ? ch.before : ch.after;
    // A correct cell has to be reopened before it can take wrong paint or be blank. Its index is
    // collected for the completion tracking below.
    if (c->correct && !s.correct) {
      c->reopen();
      reopened.push_back(ch.cell);
    } else if (!c->correct && s.correct) {
      // Painted again the way a tap paints it: counted, logged, saved.
      c->setColor(c->color);
      return;
    }
    if (c->correct) return;
    if (s.wrong) c->setColor(s.paint);
    else c->reset();
  };
  if (before)
    for (auto it = step.rbegin(); it != step.rend(); ++it) put(*it);
  else
    for (const Change& ch : step) put(ch);
  // Told once, after all cells have their new state, and only if some correct cell was opened
  // again.
  if (!reopened.empty()) lm_.completion.reopened(reopened);
  lm_.completion.markPaintingChanged();
  // The chosen colour's marks are placed afresh: cells may be open again.
  BoardAids::of(lm_).sync(true);
}

// ---- the controls

void UndoHistory::build(engine::GameObject* ui, engine::GameObject* target) {
  if (!ui) return;
  undoBtn_ = makeControl(ui, "undoBtn", false, target, "undo");
  redoBtn_ = makeControl(ui, "redoBtn", true, target, "redo");
}

void UndoHistory::place(const LevelLayout& l) {
  auto put = [](engine::GameObject* o, engine::Vec2 at, float size) {
    if (!o) return;
    o->transform.localPosition = {at.x, at.y, o->transform.localPosition.z};
    if (auto* w = o->getComponent<engine::TextureWidget>()) w->setSize(size, size);
  };
  // Wide: centres 74 apart at size 68 leave a gap of 6. Portrait: 105 apart at size 88 leave 17.
  if (l.wide) {
    put(undoBtn_.get(), l.eraser + engine::Vec2{-37, -105}, kWideSize);
    put(redoBtn_.get(), l.eraser + engine::Vec2{37, -105}, kWideSize);
  } else {
    put(undoBtn_.get(), l.eraser + engine::Vec2{0, -105}, kPortraitSize);
    put(redoBtn_.get(), l.eraser + engine::Vec2{0, -210}, kPortraitSize);
  }
}

void UndoHistory::sync() {
  // This is looser than allowed(): during a pause or with the shop open the controls stay visible.
  const bool shown = lm_.isStart && !lm_.flow.isRestart;
  for (auto* b : {undoBtn_.get(), redoBtn_.get()})
    if (b && b->activeSelf() != shown) b->setActive(shown);
  if (!shown) return;
  // Checked each frame: setButtonActive only touches what changes.
  const bool u = canUndo() || !open_.empty(), r = canRedo();
  auto set = [](const engine::ObjectRef& ref, bool on) {
    engine::GameObject* b = ref.get();
    auto* c = b ? b->getComponent<engine::Collider>() : nullptr;
    if (c && c->enabled() != on) setButtonActive(ref, on);
  };
  set(undoBtn_, u);
  set(redoBtn_, r);
}

}  // namespace game
