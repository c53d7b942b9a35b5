// The tessera binary: reads the command line and settings, opens the data folder and the log,
// registers the game and runs it in a window or headless.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/gallery_scene.h"
#include "app/options.h"
#include "app/settings_keys.h"
#include "engine/io/input_record.h"
#include "engine/core/run_seed.h"
#include "engine/gfx/renderer.h"
#include "engine/io/asset_dir.h"
#include "engine/io/data_folder.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/io/xdg.h"
#include "engine/platform/desktop_appearance.h"
#include "engine/platform/headless_host.h"
#include "engine/platform/quit_signal.h"
#include "engine/platform/sdl_host.h"
#include "engine/platform/window_state.h"
#include "engine/ui/atlas.h"
#include "game/state/backup.h"
#include "game/ads/house_adverts.h"
#include "game/game.h"
#include "game/studio/commands.h"

namespace {

std::filesystem::path defaultDataDir() {
  if (auto base = engine::xdgBaseDir("XDG_DATA_HOME", ".local/share")) return *base / "tessera";
  return std::filesystem::temp_directory_path() / "tessera";
}

// Player data is private: the game's own folder is 0700; one the player named is left as it is,
// with a warning (in `warning`) when others may look inside.
bool prepareDataDir(const std::filesystem::path& dir, bool named, std::string& warning) {
  std::error_code ec;
  const bool created = std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    std::cerr << "tessera: the data folder cannot be made: " << dir << "\n";
    return false;
  }
  struct stat st{};
  if (created || !named) {
    ::chmod(dir.c_str(), 0700);
  } else if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    warning = "the data folder " + dir.string() + " can be read by other users of this computer";
  }
  return true;
}

// The first scene: the one asked for, else the game's first screen, else the gallery.
std::string startScene(engine::Engine& e, const app::Options& o) {
  if (o.scene) return *o.scene;
  if (std::string first = game::firstScene(e); !first.empty()) return first;
  if (e.hasScene("MAIN")) return "MAIN";
  return "GALLERY";
}

std::string secondsText(std::chrono::steady_clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const auto began = std::chrono::steady_clock::now();
  // Before anything that could take long: until the first frame a signal ends the process at once.
  engine::installQuitSignals();
  // The command line and the settings file are checked against every layer's keys.
  app::registerSettingKeys();
  std::string error;
  auto parsed = app::parseOptions(argc, argv, error);
  if (!parsed) {
    std::cerr << "tessera: " << error << "\n(tessera --help lists the options)\n";
    return app::kExitUsage;
  }
  app::Options& o = *parsed;
  if (o.help) {
    std::cout << app::usage();
    return 0;
  }
  if (o.version) {
    std::cout << "tessera " << TESSERA_VERSION << "\n";
    return 0;
  }

  engine::log(std::string("tessera ") + TESSERA_VERSION + " starting");
  const auto assets = engine::findAssetDir();
  if (!assets.found) {
    std::cerr << "tessera: " << engine::describeMissingAssets(assets);
    return 1;
  }
  engine::Resources::setRoot(*assets.found);
  // A distribution's defaults first, then the user's file (or the one named instead), then --set.
  // A settings file the player named must be there; the others may be missing.
  for (const auto& f : engine::Settings::systemFiles()) engine::Settings::load(f, engine::Settings::Origin::System);
  const auto settingsFile = o.settingsFile ? *o.settingsFile : engine::Settings::defaultFile();
  const auto loaded =
      settingsFile.empty() ? engine::Settings::Load::Missing
                           : engine::Settings::load(settingsFile, o.settingsFile ? engine::Settings::Origin::Named
                                                                                 : engine::Settings::Origin::User);
  for (const auto& s : o.settings) engine::Settings::setFromAssignment(s);
  // The lines above are kept until the log opens, then written to it.
  if (!engine::openLogFile(engine::defaultLogFile()))
    std::cerr << "tessera: the log file cannot be opened: " << engine::defaultLogFile() << "\n";
  if (o.settingsFile && loaded != engine::Settings::Load::Read) {
    if (loaded == engine::Settings::Load::Missing)
      engine::log("settings: the settings file " + o.settingsFile->string() + " does not exist");
    std::cerr << "tessera: the settings file given with --settings cannot be used\n";
    return app::kExitUsage;
  }

  // A replay brings the seed, scene, frame step and settings of the run it came from.
  std::optional<engine::Recording> replay;
  if (o.replay) {
    std::string why;
    replay = engine::Recording::load(*o.replay, why);
    if (!replay) {
      engine::log("replay: " + o.replay->string() + ": " + why);
      return app::kExitUsage;
    }
    for (const auto& [k, v] : replay->settings) engine::Settings::setFromAssignment(k + "=" + v);
    if (!o.scene) o.scene = replay->scene;
    if (!o.frames) o.frames = static_cast<int>(std::max<std::uint64_t>(1, replay->endFrame));
  }
  engine::RunSeed::set(o.seed ? *o.seed : replay ? replay->seed : engine::RunSeed::value());
  engine::log("run seed " + std::to_string(engine::RunSeed::value()));

  const std::filesystem::path dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  std::string dataDirWarning;
  if (!prepareDataDir(dataDir, o.dataDir.has_value(), dataDirWarning)) return 1;
  if (!dataDirWarning.empty()) engine::log("warning: " + dataDirWarning);
  // The share, import and backup commands only read the data folder or add a picture of one's own to it:
  // they run beside a game that is already open and need no window. A signal lets the file being
  // written be finished.
  if (o.exportPicture || o.importFile || o.backupFile) engine::quitSignalsReachTheRun();
  if (o.exportPicture) return game::studio::exportCommand(*o.exportPicture, o.exportDir, dataDir, std::cout, std::cerr);
  if (o.importFile) {
    return game::studio::importCommand(*o.importFile, *game::studio::parseBoardSize(o.importSize), dataDir, std::cout,
                                       std::cerr);
  }
  // A backup only reads the folder, as the share command does.
  if (o.backupFile) return game::Backup::backupCommand(*o.backupFile, dataDir, std::cout, std::cerr);
  // Before SDL starts (its video and sound connect to the session bus, and so may the message box
  // below): a bus that never answers must not hold the start.
  engine::avoidSilentSessionBus();
  // One instance per data folder: a second would overwrite the first one's progress.
  std::string lockHolder;
  const auto dataLock = engine::DataFolderLock::acquire(dataDir, lockHolder);
  if (!dataLock) {
    engine::log("not starting: " + lockHolder);
    std::cerr << "tessera: " << lockHolder << "\n";
    if (!o.headless) {
      const std::string text = "Tessera is already running with this data folder.\n\n" + lockHolder;
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Tessera", text.c_str(), nullptr);
    }
    return app::kExitAlreadyRunning;
  }
  // A restore writes the folder: only with the game closed, under the folder's lock.
  if (o.restoreFile) {
    engine::quitSignalsReachTheRun();  // a signal lets the restore finish what it writes
    return game::Backup::restoreCommand(*o.restoreFile, dataDir, std::cout, std::cerr);
  }
  // A broken bundled file ends the run here with its name, not later with an abort.
  if (std::string atlasError; !engine::Atlas::checkMain(atlasError)) {
    std::cerr << "tessera: a bundled file is damaged: " << atlasError << "\n";
    return 1;
  }

  std::unique_ptr<engine::HeadlessHost> headless;
  std::unique_ptr<engine::SdlHost> window;
  std::unique_ptr<engine::Renderer> headlessRenderer;
  engine::Engine* e = nullptr;
  if (o.headless) {
    engine::HeadlessHost::Options ho;
    ho.dataDir = dataDir;
    if (replay) ho.frameSeconds = replay->frameSeconds;
    headless = std::make_unique<engine::HeadlessHost>(ho);
    headlessRenderer = o.renderSize ? engine::Renderer::createHeadless(o.renderSize->first, o.renderSize->second)
                                    : engine::Renderer::createHeadless();
    if (!headlessRenderer) return 1;
    e = &headless->engine();
    // The screens lay themselves out for the picture's shape.
    if (o.renderSize) e->setScreenShape(o.renderSize->first, o.renderSize->second);
  } else {
    engine::SdlHost::Options wo;
    wo.dataDir = dataDir;
    wo.fullscreen = o.fullscreen;
    // A recorded or replayed run opens as its machine's first window, whatever the player left.
    if (!replay && !o.record) wo.windowStateFile = engine::defaultWindowStateFile();
    // A recorded or replayed run steps its clock by whole frames, so the replay meets every event in
    // the state the recording saw (on a 60 Hz display that is real time).
    if (replay) wo.fixedFrameSeconds = replay->frameSeconds;
    else if (o.record) wo.fixedFrameSeconds = 1.0 / 60.0;
    bool noDisplay = false;
    window = engine::SdlHost::create(wo, &noDisplay);
    if (!window) {
      std::cerr << (noDisplay ? "tessera: no display: use --headless to play without one, for example:\n"
                              : "tessera: no window could be opened. Without a display, run headless:\n")
                << "  tessera --headless --frames 120 --screenshot shot.png\n";
      if (noDisplay) std::cerr << "(a window needs DISPLAY or WAYLAND_DISPLAY to name a display that opens)\n";
      return 1;
    }
    e = &window->engine();
  }

  // A recorded run keeps the shape it started in, and its replay lays the screens out the same
  // (a recording without one was made on a 720-wide portrait screen), whatever the window does.
  std::optional<int> pinnedWidth;
  if (replay) pinnedWidth = replay->screenWidth.value_or(720);
  else if (o.record) pinnedWidth = e->screenWidth();
  if (pinnedWidth) {
    e->setScreenWidth(*pinnedWidth);
    if (window) window->pinScreenWidth(*pinnedWidth);
  }

  game::registerGame();
  // The phone's advert networks are absent here: house adverts stand in before the first screen starts.
  game::installHouseAdverts();
  app::registerGallery(*e);
  const std::string scene = startScene(*e, o);
  if (!e->hasScene(scene)) {
    std::cerr << "tessera: no scene named '" << scene << "'\n";
    return 2;
  }
  std::unique_ptr<engine::InputRecorder> recorder;
  std::unique_ptr<engine::InputPlayer> player;
  if (o.record) {
    std::string why;
    recorder = engine::InputRecorder::start(
        *e, *o.record, {engine::RunSeed::value(), headless ? headless->frameSeconds() : 1.0 / 60.0, o.scene, pinnedWidth}, why);
    if (!recorder) {
      std::cerr << "tessera: the recording " << *o.record << " " << why << "\n";
      return app::kExitFailure;
    }
  }
  if (replay) player = std::make_unique<engine::InputPlayer>(*e, std::move(*replay));
  e->loadSceneNow(scene);

  // From the first frame on, a signal saves and quits.
  engine::quitSignalsReachTheRun();
  engine::log("started in " + secondsText(std::chrono::steady_clock::now() - began));
  engine::Renderer* renderer = nullptr;
  if (headless) {
    const int frames = o.frames.value_or(60);
    if (o.screenshot) {
      engine::runHeadless(*headless, *headlessRenderer, frames);
    } else {
      // Nobody sees these frames: run the game without drawing them.
      for (int i = 0; i < frames && !e->quitRequested(); ++i) headless->frame();
    }
    // A headless run ends as a closing window does: screens save the player's progress (not
    // recorded as input, so a replay ends the same way).
    e->endRun();
    renderer = headlessRenderer.get();
  } else {
    window->run(o.frames.value_or(0));
    renderer = &window->renderer();
    // A presented window frame may be gone from the back buffer: draw the last state once more.
    if (o.screenshot) renderer->render(*e);
  }
  int rc = 0;
  if (o.screenshot) {
    if (renderer->screenshot(*o.screenshot)) {
      engine::log("screenshot written: " + o.screenshot->string());
    } else {
      std::cerr << "tessera: the screenshot could not be written: " << *o.screenshot << "\n";
      rc = 1;
    }
  }
  recorder.reset();  // writes the end line
  engine::log("tessera quitting");
  return rc;
}
