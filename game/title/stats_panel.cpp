/*
 * Shows the player's totals on a title panel and moves progress out to a file and back in.
 * install() builds the panel hidden along with its round control, and open() reads the totals
 * afresh and writes each text before showing the panel. restoreDropped() merges a file into the
 * data folder, brings the values held in Vars into line with it and loads the title scene again.
 * The "added" message has to outlive that reload, so it waits in noticeAfterRestore until the
 * RestoreNotice on the new title's control shows it.
 */
#include "game/title/stats_panel.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/services/audio_manager.h"
#include "game/services/localised.h"
#include "game/services/theme.h"
#include "game/state/backup.h"
#include "game/state/own_pictures.h"
#include "game/state/play_stats.h"
#include "game/state/saved_painting.h"
#include "game/state/vars.h"
#include "game/studio/picture_export.h"
#include "game/title/stage_manager.h"
#include "game/services/ui_build.h"
#include "engine/io/player_data.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace game {

namespace {

constexpr int kDepth = 9;  // over the list, the tabs and the bars
// The six rows sit at 175, 113 and so on down to 175 - 5 * 62 = -135, which keeps them above the
// save pill, whose top edge is at -212 + 32 = -180.
constexpr float kRowTop = 175, kRowStep = 62;

// In the words the bundled CJK font covers.
const Localised kHeading{"Your painting", "나의 기록", "きろく"};
// The order is shared with values[] in open(), which pairs caption i with value i. A caption added
// here needs its value at the same place there, or open() would read past the end of values[].
const Localised kRows[] = {
    {"Small pictures finished", "작은 그림 완성", "小さい絵 完成"},
    {"Medium pictures finished", "중간 그림 완성", "ふつうの絵 完成"},
    {"Large pictures finished", "큰 그림 완성", "大きい絵 完成"},
    {"Cells painted", "칠한 칸", "ぬったマス"},
    {"Time painted", "칠한 시간", "ぬった時間"},
    {"Longest run of days", "가장 긴 연속 기록", "いちばん長く続けた日数"},
};
// Appended straight to the number, so the English word carries its own space: "5 days", but "5일".
const Localised kDays{" days", "일", "日"};
const Localised kSave{"Save to a file", "기록 저장", "きろくを保存"};
const Localised kHint{"Drop the file on the title to add it to the progress there.", "기록 파일을 목록에 넣으면 기록에 더해요",
                      "きろくファイルをリストに入れると合わせます"};
const Localised kLoad{"Load from a file", "기록 불러오기", "きろくを読みこむ"};
const Localised kSavedIn{"Saved in: ", "저장한 곳: ", "保存先: "};
const Localised kNotSaved{"The file could not be written", "파일을 저장하지 못했어요", "ファイルを保存できませんでした"};
const Localised kAdded{"Progress added from the file", "기록을 더했어요", "きろくを合わせました"};
const Localised kUnreadable{"This file cannot be read", "이 파일은 읽을 수 없어요", "このファイルは読めません"};
// Said on the title that a restore builds anew, by the control once the title has started.
std::string noticeAfterRestore;
int restores = 0;  // restores this run; the title built after the last one says it
class RestoreNotice : public engine::Behaviour {
 public:
  // Takes the count this title was built under. Say the old title started at 0 and a restore makes
  // it 1: the old control no longer matches and leaves the message alone, while the new title's
  // control starts at 1 and shows it.
  void start() override { seen_ = restores; }
  void update() override {
    if (noticeAfterRestore.empty() || seen_ != restores) return;
    if (engine::GameObject* o = engine::Engine::current().find("StageManager"))
      if (auto* sm = o->getComponent<StageManager>()) sm->showNotice(noticeAfterRestore);
    // Cleared even when no StageManager was found, so the message is tried once and not on every
    // update.
    noticeAfterRestore.clear();
  }

 private:
  // restores starts at 0 and only rises, so -1 matches no count and nothing is shown before
  // start() has run.
  int seen_ = -1;
};

// Three rising bars, white: the control's icon.
std::shared_ptr<engine::Texture> barsIcon() {
  // Bar b starts at x = 8 + 18b and is 12 wide, so the bars begin at 8, 26 and 44 with gaps of 6.
  // The last ends before 56, which leaves the same margin of 8 on both sides of the 64.
  constexpr int n = 64;
  auto t = std::make_shared<engine::Texture>(n, n);
  const int tops[3] = {30, 44, 56};
  for (int b = 0; b < 3; ++b)
    for (int x = 8 + b * 18; x < 8 + b * 18 + 12; ++x)
      for (int y = 8; y < tops[b]; ++y) t->setPixel(x, y, {1, 1, 1, 1});
  return t;
}

// Commas go in from the right, so the places still to come are not shifted: 1234567 becomes
// 1234,567 and then 1,234,567. Stopping at i > 0 keeps 123 from getting a leading comma. The value
// must not be negative, as a minus sign would count as a digit.
std::string grouped(std::int64_t v) {
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

// The panel installed last. Each build of the title installs a new one and replaces the reference,
// and readers must check get() for null.
engine::ComponentRef<StatsPanel>& current() {
  static engine::ComponentRef<StatsPanel> panel;
  return panel;
}

}  // namespace

StatsPanel* StatsPanel::install(engine::GameObject& root, engine::GameObject& bar) {
  engine::GameObject* o = ui::node("statsPanel", &root);
  auto* p = o->addComponent<StatsPanel>();
  p->build();
  o->setActive(false);
  // The control: a round button between the gold and the advert.
  auto* back = ui::sprite("statsBtn", &bar, "button_round", {40, 0, 0}, {60, 60}, 1);
  back->setColor({0.36f, 0.55f, 0.94f, 1});
  // The click holds a checked reference, not the bare pointer, so a press does nothing once the
  // panel is gone.
  engine::ComponentRef<StatsPanel> self(p);
  back->gameObject().addComponent<engine::Collider>();
  back->gameObject().addComponent<engine::ButtonScale>();
  back->gameObject().addComponent<engine::ClickListener>()->click = [self] {
    if (auto* s = self.get()) s->open();
  };
  auto* icon = ui::texture("icon", &back->gameObject(), {}, 2);
  icon->setTexture(barsIcon());
  icon->setSize(36, 36);
  // Sits on the control because that stays active in the bar, while the panel is inactive until it
  // is opened.
  back->gameObject().addComponent<RestoreNotice>();
  p->control_ = &back->gameObject();
  current() = p;
  return p;
}

// Gives nullptr in three cases alike: no panel installed, the panel gone, or the panel hidden.
StatsPanel* StatsPanel::shown() {
  StatsPanel* p = current().get();
  return p && p->isOpen() ? p : nullptr;
}

// Makes the widgets with empty texts; open() fills them in, so the captions follow the language at
// that moment.
void StatsPanel::build() {
  engine::GameObject* o = &gameObject();
  ui::panel(*o, kDepth, true);
  Theme::tintSurface(*ui::sliced("card", o, "panel_bg", {}, {620, 660}, 0));
  const ThemeColours& c = Theme::colours();
  heading_ = ui::label("heading", o, "", {0, 270, 0}, 44, c.ink, 1);
  heading_->setBold(true);
  heading_->setSize(480, 60);
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const float y = kRowTop - kRowStep * static_cast<float>(i);
    engine::Label* name = ui::label("row" + std::to_string(i), o, "", {-270, y, 0}, 30, c.ink, 1);
    // With the pivot on the left the caption runs from -270 to 110, and the value, pivoted on the
    // right, from 110 to 270. They meet without overlapping, so widening one means narrowing the
    // other.
    name->setPivot(engine::pivot::Left);
    name->setAlign(engine::Label::Align::Left);
    name->setSize(380, 44);
    engine::Label* value = ui::label("value" + std::to_string(i), o, "", {270, y, 0}, 30, c.ink, 1);
    value->setPivot(engine::pivot::Right);
    value->setAlign(engine::Label::Align::Right);
    value->setSize(160, 44);
    value->setBold(true);
    rows_.emplace_back(name, value);
  }
  // Saving to a file, and how a file comes back.
#ifdef __EMSCRIPTEN__
  // In the browser the file goes to the downloads and comes back by a file pick: two pills.
  constexpr float kSaveX = -150, kPillW = 280;
#else
  constexpr float kSaveX = 0, kPillW = 320;
#endif
  engine::Sprite* pill = ui::sliced("saveBtn", o, "button_bg", {kSaveX, -212, 0}, {kPillW, 64}, 1);
  pill->setColor({0.36f, 0.56f, 0.9f, 1});
  pill->gameObject().addComponent<engine::Collider>();
  pill->gameObject().addComponent<engine::ButtonScale>();
  saveLabel_ = ui::label("Label", &pill->gameObject(), "", {}, 30, {1, 1, 1, 1}, 2);
  saveLabel_->setSize(kPillW - 20, 50);
  save_ = &pill->gameObject();
#ifdef __EMSCRIPTEN__
  // Mirrors the save pill: that one covers -290 to -10 and this one 10 to 290, a gap of 20 inside
  // the 620 wide card.
  engine::Sprite* load = ui::sliced("loadBtn", o, "button_bg", {-kSaveX, -212, 0}, {kPillW, 64}, 1);
  load->setColor({0.36f, 0.56f, 0.9f, 1});
  load->gameObject().addComponent<engine::Collider>();
  load->gameObject().addComponent<engine::ButtonScale>();
  loadLabel_ = ui::label("Label", &load->gameObject(), "", {}, 30, {1, 1, 1, 1}, 2);
  loadLabel_->setSize(kPillW - 20, 50);
  // The page's file picker: what is picked comes back as a dropped file (restoreDropped).
  load->gameObject().addComponent<engine::ClickListener>()->click = [] {
    playSound("snd_btn");
    // Does nothing on a page that defines no pickFile.
    EM_ASM({ if (Module.pickFile) Module.pickFile(); });
  };
#endif
  // In the captions' ink: the soft ink reads 4.2:1 on the day card.
  hint_ = ui::label("hint", o, "", {0, -278, 0}, 22, c.ink, 1);
  hint_->setSize(590, 34);
  engine::Sprite* x = ui::sprite("close", o, "icon_close", {265, 295, 0}, {}, 1);
  x->gameObject().addComponent<engine::Collider>();
  x->gameObject().addComponent<engine::ButtonScale>();
  // The focus starts on closing, so a confirm press right after opening does not write a file.
  x->gameObject().addComponent<engine::FocusFirst>();
  engine::ComponentRef<StatsPanel> self(this);
  x->gameObject().addComponent<engine::ClickListener>()->click = [self] {
    if (auto* s = self.get()) s->close();
  };
  close_ = &x->gameObject();
  save_->addComponent<engine::ClickListener>()->click = [self] {
    if (auto* s = self.get()) s->saveToFile();
  };
}

void StatsPanel::saveToFile() {
  playSound("snd_btn");
  const std::filesystem::path dir = studio::defaultExportFolder();
  std::error_code ec;
  // The error code overload does not throw. Its result is not read: what the player is told rests
  // on backupCommand() alone.
  std::filesystem::create_directories(dir, ec);
  std::ostringstream out, err;
  // A return of 0 means success. The command writes its messages to the two streams, and only err
  // is used, for the log.
  const bool ok = Backup::backupCommand(dir / FILE_NAME, engine::dataFolder().root(), out, err) == 0;
  engine::log(ok ? "progress saved in " + (dir / FILE_NAME).string() : "progress not saved: " + err.str());
  if (engine::GameObject* o = engine::Engine::current().find("StageManager"))
    if (auto* sm = o->getComponent<StageManager>())
#ifdef __EMSCRIPTEN__
      // The page hands the file to the browser's downloads; the folder here is the page's own.
      sm->showNotice(ok ? std::string(localised(kSavedIn)) + FILE_NAME : localised(kNotSaved));
#else
      sm->showNotice(ok ? std::string(localised(kSavedIn)) + (dir / FILE_NAME).string() : localised(kNotSaved));
#endif
}

// The result says whether the file was claimed, not whether it was merged: a damaged ".tessera"
// file also gives true, after a notice. The ending is compared with case, so "A.TESSERA" gives
// false.
bool StatsPanel::restoreDropped(StageManager& sm, const std::string& file) {
  if (!file.ends_with(".tessera")) return false;
  const std::filesystem::path root = engine::dataFolder().root();
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  // The iterators read the stream's buffer directly and leave its state alone, so this catches a
  // file that did not open. An empty file passes and is left for Backup::restore() to judge.
  if (!in.good() && !in.eof()) error = "cannot be read";
  // restore() runs only when the file was read. On refusal it leaves its reason in error, worded
  // to follow "it" in the log line below.
  if (error.empty() && Backup::restore(bytes, root, error)) {
    engine::log("progress added from " + file);
    // What the run holds follows the store and the folder; the title is built again with it.
    auto& prefs = engine::prefs();
    Vars::gold = Vars::storedGold(prefs.getWideInt("gold"));
    // Must come before the loop below, which looks up ownPictures for each clearLevels entry from
    // maxLevel on. The indexOf() test keeps a picture already known from being added twice.
    for (int n : OwnPictures(root).numbers())
      if (Vars::indexOf(n) < 0) Vars::addOwnPicture(n);
    // Built-in pictures are flagged by position, the player's own by number, so the loop needs
    // both forms.
    const auto flags = Vars::parseClears(prefs.getString("clears"), Vars::maxLevel);
    const auto own = Vars::parseNumbers(prefs.getString("ownClears"));
    for (std::size_t i = 0; i < Vars::clearLevels.size(); ++i) {
      const bool builtIn = i < static_cast<std::size_t>(Vars::maxLevel);
      // If maxLevel were 100, entry 102 would be ownPictures[2]; should that be picture 7, its
      // flag is 1 when 7 is among the ownClears. For a built-in picture n is not used.
      const std::int32_t n = builtIn ? 0 : Vars::ownPictures[i - static_cast<std::size_t>(Vars::maxLevel)];
      Vars::clearLevels[i] = builtIn ? flags[i] : std::find(own.begin(), own.end(), n) != own.end() ? 1 : 0;
    }
    // Thumbnails made before the merge could still show the older paintings.
    forgetSavedPaintingThumbnails();
    noticeAfterRestore = localised(kAdded);
    // Raised before the scene is loaded, so the new control's start() already takes the new count.
    ++restores;
    engine::Engine::current().loadScene("MAIN");
    return true;
  }
  engine::log("progress file " + file + " refused: it " + error);
  // Nothing is rebuilt after a refusal, so the notice can go straight to the title on screen.
  sm.showNotice(localised(kUnreadable));
  return true;
}

void StatsPanel::open() {
  playSound("snd_btn");
  const PlayTotals t = PlayStats(engine::prefs()).totals();
  // In the order of kRows: the size groups as "3 / 40", finished out of available, then the cells,
  // the time and the run of days.
  const std::string values[] = {std::to_string(t.finished[0]) + " / " + std::to_string(t.pictures[0]),
                                std::to_string(t.finished[1]) + " / " + std::to_string(t.pictures[1]),
                                std::to_string(t.finished[2]) + " / " + std::to_string(t.pictures[2]),
                                grouped(t.cells),
                                PlayStats::clock(t.seconds),
                                std::to_string(t.bestStreak) + localised(kDays)};
  if (auto* h = heading_.get()) h->setText(localised(kHeading));
  if (auto* l = saveLabel_.get()) l->setText(localised(kSave));
  // Assigned only in the browser build; elsewhere there is no load pill and the check skips it.
  if (auto* l = loadLabel_.get()) l->setText(localised(kLoad));
  if (auto* l = hint_.get()) l->setText(localised(kHint));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (auto* n = rows_[i].first.get()) n->setText(localised(kRows[i]));
    if (auto* v = rows_[i].second.get()) v->setText(values[i]);
  }
  gameObject().setActive(true);
}

// Returns early when hidden, so a second close makes no sound.
void StatsPanel::close() {
  if (!isOpen()) return;
  playSound("snd_btn");
  gameObject().setActive(false);
}

// Reads the labels themselves, so the values are those of the last open() and blank before the
// first. A label that is gone gives an empty string.
std::vector<std::pair<std::string, std::string>> StatsPanel::rows() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [n, v] : rows_) out.emplace_back(n.get() ? n->text() : "", v.get() ? v->text() : "");
  return out;
}

}  // namespace game
