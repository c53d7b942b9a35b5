#pragma once
// What the player sees when an address could not be opened (a store page, the maker's page, the
// reward service's page): a card near the bottom of the screen, over every screen and advert, in
// the player's language, with the address below. It takes no touches and goes after a few seconds;
// a new failure shows afresh. It lives on a scene-surviving object made on the first failure.
#include <string>

#include "engine/core/engine.h"
#include "game/services/singleton.h"

namespace engine {
class Label;
}

namespace game {

class AddressNotice : public Singleton<AddressNotice> {
 public:
  static constexpr double kSeconds = 4;
  static constexpr int kCameraDepth = 110;  // above the house adverts

  void awake() override;
  void update() override;
  void show(const std::string& address);
  bool showing() const;
  // The caption in the language of Vars::countryCode ("en", "kr", "jp").
  static std::string caption();

  engine::GameObject* card = nullptr;
  engine::ComponentRef<engine::Label> message, detail;

 private:
  double hideAt_ = 0;
};

// Routes the platform's failed opens to the notice; idempotent, called by registerServices().
void installAddressNotice();

}  // namespace game
