/*
 * Holds the installed pair in a function-local static, built on first use; the getters return
 * shared ownership, so clear does not destroy a network that a caller still holds.
 */
#include "game/ads/ad_networks.h"

#include <utility>

namespace game {
namespace {
struct Installed {
  std::shared_ptr<FirstAdNetwork> first;
  std::shared_ptr<SecondAdNetwork> second;
};
Installed& installed() {
  static Installed i;
  return i;
}
}  // namespace

void AdNetworks::install(std::shared_ptr<FirstAdNetwork> first, std::shared_ptr<SecondAdNetwork> second) {
  installed() = {std::move(first), std::move(second)};
}

std::shared_ptr<FirstAdNetwork> AdNetworks::first() { return installed().first; }
std::shared_ptr<SecondAdNetwork> AdNetworks::second() { return installed().second; }
void AdNetworks::clear() { installed() = {}; }

}  // namespace game
