#pragma once
// MoreManager: the cross-promotion screen's controller (scene "MORE", build index 0). It shows the
// maker's other apps in a random order, greys out those the device reports installed, opens the
// store page of a tapped one, and leaves for build index 1 (the title) by its close button or the
// back key.
//
// The promoted apps are the setting "more.apps" (package identifiers, comma separated); this
// app's own identifier ("app.package_id") never gets a slot. An identifier's third dot-separated
// part is its icon's sprite name. The installed apps come from the device profile, answered one
// frame after the screen starts, as the phone's plugin answers asynchronously.
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/run_seed.h"
#include "engine/ui/widget.h"

namespace game {

class MoreManager : public engine::Behaviour {
 public:
  static constexpr const char* kSlotPrefix = "slot";  // four characters, then the 1-based number
  static const char* const kDefaultApps;
  static constexpr const char* kDefaultPackage = "com.tarnwick.tessera";

  std::vector<std::string> apps;     // from the settings, when the object wakes
  std::vector<std::string> appname;  // filtered and shuffled; slot i shows entry i
  std::vector<engine::ComponentRef<engine::Sprite>> imgs;     // slot icons, objects "slot1".."slotN"
  std::vector<engine::ComponentRef<engine::Sprite>> getimgs;  // the installed marks
  engine::ObjectRef closeBtn, bg, gamePanel, btnPanel;

  MoreManager();
  void awake() override;
  void start() override;
  void update() override;
  // Captions in the player's language: the heading, the badges, the two buttons.
  void setLocale();
  // Places the close button on the top-right corner of a W x H pixel screen and narrows the
  // panels on a screen slimmer than 9:16 by more than a tenth. start() uses the screen's size.
  void layout(int W, int H);

  // The installed apps, joined by commas with a comma after the last.
  void getGames(const std::string& aaa);
  void btnClick(engine::GameObject& obj);
  void more();
  void next();

  // Seeds the shuffle (tests); otherwise it follows the run's seed.
  void seed(unsigned s) { rng_.seed(s); }
  static std::vector<std::string> splitList(const std::string& text);
  // The icon sprite of an identifier: its third dot-separated part ("" without one).
  static std::string appWord(const std::string& id);

 private:
  int laidOutW_ = 0;
  engine::Routine askInstalledApps();
  std::mt19937 rng_ = engine::RunSeed::generator("cross-promotion shuffle");
};

}  // namespace game
