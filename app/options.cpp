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
    } else if (a == "--render-size") {
      if (!value(v)) return std::nullopt;
      // WIDTHxHEIGHT, each from 1 to 8192.
      const auto x = v.find('x');
      int w = 0, h = 0;
      const char* mid = v.data() + (x == std::string::npos ? v.size() : x);
      auto [e1, c1] = std::from_chars(v.data(), mid, w);
      auto [e2, c2] = x == std::string::npos ? std::from_chars_result{mid, std::errc::invalid_argument}
                                             : std::from_chars(mid + 1, v.data() + v.size(), h);
      if (c1 != std::errc() || c2 != std::errc() || e1 != mid || e2 != v.data() + v.size() || w < 1 || h < 1 ||
          w > 8192 || h > 8192) {
        error = "--render-size needs WIDTHxHEIGHT (1 to 8192 each), not '" + v + "'";
        return std::nullopt;
      }
      o.renderSize = std::pair{w, h};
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
         "  --render-size WxH    headless: draw at W x H real pixels (e.g. 1440x2560)\n"
         "  --settings FILE      read settings from FILE (default $XDG_CONFIG_HOME/tessera/settings.ini)\n"
         "  --set KEY=VALUE      set one setting (after the file)\n";
}

}  // namespace app
