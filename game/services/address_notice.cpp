#include "game/services/address_notice.h"

#include "engine/platform/device.h"
#include "engine/ui/widget.h"
#include "game/state/vars.h"

namespace game {
namespace {

constexpr std::size_t kAddressShown = 56;  // bytes of the address on the card, about one line

// Where, not what: the query (account details of the reward page, say) stays off the screen, and
// a long address keeps its start and end, cut on character boundaries.
std::string shortened(std::string a) {
  if (auto q = a.find_first_of("?#"); q != std::string::npos) a.resize(q);
  if (a.size() <= kAddressShown) return a;
  auto boundary = [&](std::size_t i) {
    while (i > 0 && i < a.size() && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) --i;
    return i;
  };
  const std::size_t head = boundary(kAddressShown * 2 / 3);
  const std::size_t tail = boundary(a.size() - (kAddressShown - kAddressShown * 2 / 3));
  return a.substr(0, head) + "…" + a.substr(tail);
}

engine::Label* makeLabel(engine::GameObject* parent, const char* name, float y, int size, engine::Color colour) {
  engine::GameObject* o = engine::Engine::current().createObject(name, parent);
  o->transform.localPosition = {0, y, 0};
  auto* l = o->addComponent<engine::Label>();
  l->setFontSize(size);
  l->setColor(colour);
  l->setSize(620, static_cast<float>(size) + 12);
  l->setDepth(1);
  return l;
}

}  // namespace

void AddressNotice::awake() {
  auto& e = engine::Engine::current();
  gameObject().addComponent<engine::Camera>()->depth = kCameraDepth;
  gameObject().addComponent<engine::Panel>();
  card = e.createObject("Card", &gameObject());
  // Low on the screen, clear of the cross-promotion grid and buttons and of the title's bottom bar.
  card->transform.localPosition = {0, -395, 0};
  auto* bg = card->addComponent<engine::Sprite>();
  bg->setSpriteName("panel_bg");
  bg->setType(engine::Sprite::Type::Sliced);
  bg->setColor({0.17f, 0.18f, 0.24f, 0.95f});
  bg->setSize(660, 136);
  message = makeLabel(card, "Message", 22, 34, engine::Color::white());
  detail = makeLabel(card, "Address", -30, 22, {0.85f, 0.87f, 0.92f, 1});
  card->setActive(false);
}

std::string AddressNotice::caption() {
  if (Vars::countryCode == "kr") return "이 주소로 이동이 안 돼요";
  if (Vars::countryCode == "jp") return "ページに移動できなかった";
  return "This page could not be opened";
}

void AddressNotice::show(const std::string& address) {
  if (auto* m = message.get()) m->setText(caption());
  if (auto* d = detail.get()) d->setText(shortened(address));
  hideAt_ = engine().time() + kSeconds;
  if (card) card->setActive(true);
}

bool AddressNotice::showing() const { return card && card->activeSelf(); }

void AddressNotice::update() {
  if (showing() && engine().time() >= hideAt_) card->setActive(false);
}

void installAddressNotice() {
  engine::Device::setOpenFailedHandler([](const std::string& address) {
    if (!engine::Engine::hasCurrent()) return;
    if (AddressNotice* n = AddressNotice::Instance()) n->show(address);
  });
}

}  // namespace game
