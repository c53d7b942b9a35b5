#include "game/state/storage_notice.h"

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/storage_fault.h"
#include "engine/ui/widget.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {
namespace {

constexpr float kStripHeight = 88;
// Room left above the strip for the top advert banner, which draws over every screen.
constexpr float kBannerRoom = 50;

constexpr const char* kHeading = "Progress cannot be saved";
constexpr const char* kKeepsTrying = "the game keeps trying";

// A phrase as a sentence of the strip. English only: the bundled CJK font holds just the glyphs
// of the game's own captions, so other Korean or Japanese text would show with gaps.
std::string sentence(const std::string& phrase) {
  std::string text = phrase;
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return phrase == kHeading ? text : text + ".";
}

}  // namespace

StorageNotice* StorageNotice::install() {
  auto& e = engine::Engine::current();
  if (auto* found = e.find(kObjectName))
    if (auto* n = found->getComponent<StorageNotice>()) {
      current_ = n;
      currentRun_ = e.serial();
      n->check();
      return n;
    }
  engine::GameObject* root = e.createObject(kObjectName);
  root->dontDestroyOnLoad();
  // Its own camera above every screen's, so the strip shows over whatever scene is up.
  auto* cam = root->addComponent<engine::Camera>();
  cam->orthographicSize = 1;
  cam->depth = 90;
  auto* panel = root->addComponent<engine::Panel>();
  panel->depth = 90;
  auto* notice = root->addComponent<StorageNotice>();
  current_ = notice;
  currentRun_ = e.serial();

  engine::GameObject* strip = e.createObject("strip", root);
  strip->transform.localPosition = {0, 640 - kBannerRoom - kStripHeight / 2, 0};
  auto* bg = strip->addComponent<engine::Sprite>();
  bg->setSpriteName("white");
  bg->setColor({0.55f, 0.12f, 0.12f, 1});
  bg->setDepth(0);
  auto line = [&](const char* name, float y, int size, bool bold) {
    engine::GameObject* o = e.createObject(name, strip);
    o->transform.localPosition = {0, y, 0};
    auto* l = o->addComponent<engine::Label>();
    l->setFontSize(size);
    l->setBold(bold);
    l->setColor(engine::Color::white());
    l->setDepth(1);
    return l;
  };
  notice->heading_ = line("heading", 22, 24, true);
  notice->reason_ = line("reason", -3, 19, false);
  notice->hint_ = line("hint", -25, 19, false);
  notice->strip_ = strip;
  notice->fitSpan();
  strip->setActive(false);
  // A folder that refuses new files (permissions, a read-only mount) shows no sign of it until
  // a save fails; one small write at start-up finds out before the player has painted anything.
  engine::dataFolder(e).probeWrite();
  notice->check();
  return notice;
}

float StorageNotice::reachFromTop() {
  if (currentRun_ != engine::Engine::current().serial() || span()) return 0;
  const StorageNotice* n = current_.get();
  return n && n->strip_ && n->strip_->activeInHierarchy() ? kBannerRoom + kStripHeight : 0;
}

void StorageNotice::fitSpan() {
  if (!strip_) return;
  const float half = 360 * std::max(1.0f, Vars::screenWid);
  const StorageNoticeSpan* s = span();
  const float left = s ? s->left : -half, right = s ? s->right : half;
  strip_->transform.localPosition = {(left + right) / 2, 640 - kBannerRoom - kStripHeight / 2, 0};
  // The strip reaches up to the screen's edge: a banner, where one shows, draws over that band.
  if (auto* bg = strip_->getComponent<engine::Sprite>()) {
    bg->setPivot({0.5f, kStripHeight / 2 / (kStripHeight + kBannerRoom)});
    bg->setSize(right - left, kStripHeight + kBannerRoom);
  }
  for (const auto* ref : {&heading_, &reason_, &hint_})
    if (auto* l = ref->get()) l->setSize(right - left - 24, static_cast<float>(l->fontSize()) + 8);
}

const StorageNoticeSpan* StorageNotice::span() {
  return spanRun_ == engine::Engine::current().serial() ? span_.get() : nullptr;
}

void StorageNotice::useSpan(StorageNoticeSpan* span) {
  span_ = span;
  spanRun_ = engine::Engine::current().serial();
  if (currentRun_ != engine::Engine::current().serial()) return;
  if (auto* n = current_.get()) n->fitSpan();
}

void StorageNoticeSpan::place(float l, float r) {
  left = l;
  right = r;
  if (gameObject().activeInHierarchy()) StorageNotice::useSpan(this);
}

void StorageNoticeSpan::onEnable() { StorageNotice::useSpan(this); }
void StorageNoticeSpan::onDisable() {
  if (StorageNotice::span() == this) StorageNotice::useSpan(nullptr);
}
void StorageNoticeSpan::onDestroy() { onDisable(); }

void StorageNotice::update() {
  if (engine::storageEpoch() != seenEpoch_) check();
}

void StorageNotice::check() {
  seenEpoch_ = engine::storageEpoch();
  auto& e = engine::Engine::current();
  auto& store = engine::prefs(e);
  auto& folder = engine::dataFolder(e);
  std::string why = store.problem();
  // Retrying here is what lets saving resume on its own once the disk takes writes again.
  if (!why.empty() && store.retryWrites()) why.clear();
  if (why.empty()) {
    if (!folder.problem().empty()) folder.probeWrite();
    why = folder.problem();
  }
  // The files may be fine in memory while what holds them beneath (a browser's storage) is not.
  if (why.empty()) why = engine::hostStorageProblem();
  const bool show = !why.empty();
  // "<reason>[; <what follows>]": the reason, then what follows or that saving is retried.
  const auto split = why.find("; ");
  const std::string reason = show ? sentence(why.substr(0, split)) : "";
  const std::string hint = !show ? "" : sentence(split == std::string::npos ? kKeepsTrying : why.substr(split + 2));
  const std::string heading = show ? sentence(kHeading) : "";
  if (auto* h = heading_.get(); h && h->text() != heading) h->setText(heading);
  if (auto* r = reason_.get(); r && r->text() != reason) {
    r->setText(reason);
    if (show) engine::log("On screen: progress cannot be saved: " + why);
  }
  if (auto* h = hint_.get(); h && h->text() != hint) h->setText(hint);
  if (strip_ && strip_->activeSelf() != show) strip_->setActive(show);
  // Retries run only while something is wrong.
  if (show && !isInvoking("check")) invoke("check", kCheckSeconds, kCheckSeconds);
  if (!show && isInvoking("check")) cancelInvoke("check");
  seenEpoch_ = engine::storageEpoch();
}

std::string StorageNotice::shownText() const {
  if (!strip_ || !strip_->activeSelf()) return "";
  std::string text;
  for (const auto* l : {heading_.get(), reason_.get(), hint_.get()}) text += (text.empty() ? "" : "\n") + (l ? l->text() : "");
  return text;
}

}  // namespace game
