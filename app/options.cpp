#include "app/options.h"

#include <charconv>

namespace app {

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--data-dir") {
      if (!value(v)) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--scene") {
      if (!value(v)) return std::nullopt;
      o.scene = v;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      int n = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || end != v.data() + v.size() || n < 1) {
        error = "--frames needs a whole number of at least 1, not '" + v + "'";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--screenshot") {
      if (!value(v)) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--settings") {
      if (!value(v)) return std::nullopt;
      o.settingsFile = v;
    } else if (a == "--set") {
      if (!value(v)) return std::nullopt;
      if (v.find('=') == std::string::npos || v.front() == '=') {
        error = "--set needs key=value, not '" + v + "'";
        return std::nullopt;
      }
      o.settings.push_back(v);
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  return o;
}

std::string usage() {
  return "Usage: tessera [options]\n"
         "  --help               show this help and exit\n"
         "  --version            show the version and exit\n"
         "  --data-dir DIR       keep progress in DIR (default $XDG_DATA_HOME/tessera)\n"
         "  --fullscreen         start in full screen (F11 toggles)\n"
         "  --scene NAME         start on the scene NAME\n"
         "  --headless           no window: software rendering, 1/60 s per frame\n"
         "  --frames N           run N frames, then quit (headless default: 60)\n"
         "  --screenshot FILE    write the last frame as a PNG\n"
         "  --settings FILE      read settings from FILE (default $XDG_CONFIG_HOME/tessera/settings.ini)\n"
         "  --set KEY=VALUE      set one setting (after the file)\n";
}

}  // namespace app
