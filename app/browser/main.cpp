// The game in a browser page: the assets are packed beside the wasm (mounted at /assets), the data
// folder is /data, which the page keeps in the browser's storage (web/shell.js mounts and loads it
// before this runs). No command line, no log file: the log goes to the browser's console.
#include <string>

#include "app/gallery_scene.h"
#include "engine/core/run_seed.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/platform/browser/web_host.h"
#include "engine/ui/atlas.h"
#include "game/ads/house_adverts.h"
#include "game/game.h"

int main() {
  engine::log(std::string("tessera ") + TESSERA_VERSION + " starting in the browser");
  engine::Resources::setRoot("/assets");
  if (std::string atlasError; !engine::Atlas::checkMain(atlasError)) {
    engine::log("a bundled file is damaged: " + atlasError);
    return 1;
  }
  engine::log("run seed " + std::to_string(engine::RunSeed::value()));
  auto host = engine::WebHost::create({"/data"});
  if (!host) return 1;
  engine::Engine& e = host->engine();
  game::registerGame();
  game::installHouseAdverts();
  app::registerGallery(e);
  std::string scene = game::firstScene(e);
  if (scene.empty()) scene = e.hasScene("MAIN") ? "MAIN" : "GALLERY";
  e.loadSceneNow(scene);
  // The host lives as long as the page.
  host.release()->run();
}
