/*
 * Turns the command line into an Options value, or into one error text for the caller to print,
 * and composes the --help text. One pass over the arguments splits off an attached value, finds
 * the option's branch and lets two small helpers consume or refuse the value; checks that need the
 * whole line, such as options that exclude each other, follow the loop. Nothing is opened or run
 * here: main acts on the result. The setting keys have to be registered first, because --set looks
 * its key up while parsing.
 */
#include "app/options.h"

#include <charconv>

#include "engine/io/asset_dir.h"
#include "engine/io/settings.h"

namespace app {
namespace {
// About 190 days at 60 frames a second: more than any run means (runs meant to go on until a
// signal ask for 100000000), and clear of int's end.
constexpr int kMostFrames = 1'000'000'000;
// The whole text has to be the number: "12x" stops early and fails, as do an empty text, a leading
// space or plus sign, and a value too large for T. With an unsigned T a minus sign fails too. On
// "12x" out has already become 12, so callers must test the result before they use it.
template <class T>
bool wholeNumber(const std::string& v, T& out) {
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && end == v.data() + v.size() && !v.empty();
}
}  // namespace

// On failure the result is empty and error holds a message without the program's name, which main
// puts in front. The first problem found ends the parse, except for a secret --set, which waits
// until the loop is over. When an option is repeated the later value wins; only --set collects its
// values, in order.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  bool optionsEnded = false;
  std::optional<std::string> secretSet;  // a --set of a secret key
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" counts as an operand, and so does whatever follows "--", even text that looks
    // like an option. All of them are refused, so "--" is accepted only as the last argument.
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      // The game takes no file or word operands; everything it reads is named by an option.
      error = "unexpected argument '" + a + "'";
      return std::nullopt;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> attached;  // the value of "--opt=value"
    // Only long options are split, and at the first equals sign: "--set=a=b" becomes the option
    // "--set" with the value "a=b". The value has to be copied out before resize cuts it off. A
    // short form such as "-h=1" stays whole and ends up as an unknown option.
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      attached = a.substr(eq + 1);
      a.resize(eq);
    }
    // Takes the attached value if there is one, else the next argument, moving the loop's own i
    // past it. That argument is taken as it stands, even with a leading dash, so "--scene
    // --headless" names a scene "--headless". An attached value may be empty, as in "--scene=".
    // The reset marks it as used for the check at the end of the loop.
    auto value = [&](std::string& out) {
      if (attached) {
        out = *attached;
        attached.reset();
        return true;
      }
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // For options that are either present or not: "--headless=1" is an error, and out is set only
    // when the option stands alone.
    auto flag = [&](bool& out) {
      if (attached) {
        error = a + " takes no value";
        return false;
      }
      out = true;
      return true;
    };
    std::string v;
    // Branches that only store a text leave their result in ok, tested once after the chain; those
    // that check their value return at once. In both cases the helper has already written the
    // error.
    bool ok = true;
    if (a == "--help" || a == "-h") {
      ok = flag(o.help);
    } else if (a == "--version") {
      ok = flag(o.version);
    } else if (a == "--fullscreen") {
      ok = flag(o.fullscreen);
    } else if (a == "--headless") {
      ok = flag(o.headless);
    } else if (a == "--data-dir") {
      if ((ok = value(v))) o.dataDir = v;
    } else if (a == "--scene") {
      if ((ok = value(v))) o.scene = v;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      int n = 0;
      // A number beyond int's range, such as 3000000000, already fails in wholeNumber; the other
      // two tests cut the rest down to 1 up to the limit.
      if (!wholeNumber(v, n) || n < 1 || n > kMostFrames) {
        error = "--frames needs a whole number from 1 to " + std::to_string(kMostFrames) + ", not '" + v + "'";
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
      // For "1440x2560" mid points at the x: the first number must end exactly there and the
      // second must run from behind it to the end of the text. Without an x, mid is the end and
      // the second result is made an error by hand, so mid + 1 is not read. "1440x" fails on the
      // empty height, "10x20x30" because the second number stops at the other x.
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
      if ((ok = value(v))) o.settingsFile = v;
    } else if (a == "--set") {
      if (!value(v)) return std::nullopt;
      // The order matters for an empty value: it has no equals sign, so front is not called on it.
      // "key=" passes with an empty value, "=value" does not.
      if (v.find('=') == std::string::npos || v.front() == '=') {
        error = "--set needs key=value, not '" + v + "'";
        return std::nullopt;
      }
      // A key that is not found gives null and goes into the list like an ordinary one; main
      // applies the list after the settings file, so these values override it.
      if (const auto* info = engine::findSettingKey(v.substr(0, v.find('=')));
          info && info->kind == engine::SettingKind::Secret) {
        // Refused once the whole line is read: the message names the settings file, which a later
        // --settings may give.
        if (!secretSet) secretSet = v;
        // Skips the checks at the foot of the loop, which would have nothing to do: value has
        // succeeded and used up any attached text.
        continue;
      }
      o.settings.push_back(v);
    } else if (a == "--record") {
      if ((ok = value(v))) o.record = v;
    } else if (a == "--replay") {
      if ((ok = value(v))) o.replay = v;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      std::uint64_t n = 0;
      // The whole unsigned 64-bit range is accepted, 0 included; "-1" is refused rather than
      // wrapped to a huge seed.
      if (!wholeNumber(v, n)) {
        error = "--seed needs a whole number, not '" + v + "'";
        return std::nullopt;
      }
      o.seed = n;
    } else if (a == "--export") {
      if (!value(v)) return std::nullopt;
      int n = 0;
      // This option takes two arguments. The value helper has moved i onto the number, so i + 1 is
      // the folder and must still exist; "--export=5 DIR" works the same way, with i still on the
      // option. The increment below then keeps the folder from being read as an operand.
      if (!wholeNumber(v, n) || n < 1 || i + 1 >= argc) {
        error = "--export needs a picture number and a folder: --export N DIR";
        return std::nullopt;
      }
      o.exportPicture = n;
      o.exportDir = argv[++i];
    } else if (a == "--import") {
      if ((ok = value(v))) o.importFile = v;
    } else if (a == "--backup") {
      if ((ok = value(v))) o.backupFile = v;
    } else if (a == "--restore") {
      if ((ok = value(v))) o.restoreFile = v;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      // main dereferences what parseBoardSize makes of this word without testing it, so each word
      // let through here has to be one that function knows.
      if (v != "small" && v != "middle" && v != "large") {
        error = "--size needs small, middle or large, not '" + v + "'";
        return std::nullopt;
      }
      o.importSize = v;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
    if (!ok) return std::nullopt;
    // Both helpers settle the attached value, by using it or by failing. A new branch that calls
    // neither still has a stray "=value" reported here.
    if (attached) {
      error = a + " takes no value";
      return std::nullopt;
    }
  }
  // The assignment is made for the message it writes into error; the parse fails whatever it
  // returns. The file is set first, so that the message can name the one from --settings, wherever
  // that stood on the line.
  if (secretSet) {
    engine::Settings::setFile(o.settingsFile ? *o.settingsFile : engine::Settings::defaultFile());
    engine::Settings::setFromAssignment(*secretSet, &error);
    return std::nullopt;
  }
  if (o.exportPicture && o.importFile) {
    error = "--export and --import cannot be used together";
    return std::nullopt;
  }
  // Each of these commands ends the run in main, so a second one would be dropped without a word.
  // The last term catches --backup with --restore when neither of the others is given; --export
  // with --import has its own message above.
  if ((o.backupFile || o.restoreFile) && (o.exportPicture || o.importFile || (o.backupFile && o.restoreFile))) {
    error = "--backup, --restore, --export and --import cannot be used together";
    return std::nullopt;
  }
  // main takes the seed, frame step and screen width from either the replay or the run being
  // recorded, so one run cannot be both.
  if (o.record && o.replay) {
    error = "--record and --replay cannot be used together";
    return std::nullopt;
  }
  return o;
}

// Built at run time because it shows paths of this installation. The rest is written by hand and
// has to follow the code: the 1000000000 of --frames is kMostFrames, the 60 frames of a headless
// run are main's default, and the exit statuses are the values main returns.
std::string usage() {
  const std::string reference = engine::Settings::referenceFile().string();
  // Where this copy of the game looks for its assets: the install's folder, found from its own.
  const auto exeDir = engine::executableDir();
  // This continues the TESSERA_ASSETS line, which ends in a comma without a space. So the short
  // form brings its own space, while the paths start on new lines, indented to the column of the
  // descriptions. The normalising works on the text alone and folds any ".." in the joined path
  // without looking at the disk.
  const std::string assets =
      exeDir.empty() ? std::string(" beside the executable")
                     : "\n                       " + (exeDir / engine::installedAssetsFromBin()).lexically_normal().string() +
                           "\n                       or " + (exeDir / "assets").string();
  // Neighbouring literals join into one, so the text has breaks only where reference and assets
  // are added; each of those is a std::string, which makes the plus signs join text.
  return "Usage: tessera [OPTION]...\n"
         "A colour-by-number pixel-art game. Options take their value as '--opt VALUE' or '--opt=VALUE';\n"
         "'--' ends the options.\n"
         "\n"
         "Options:\n"
         "  -h, --help           show this help and exit\n"
         "  --version            show the version and exit\n"
         "  --data-dir DIR       keep progress in DIR (default $XDG_DATA_HOME/tessera, ~/.local/share/tessera)\n"
         "  --fullscreen         start in full screen (F11 toggles)\n"
         "  --scene NAME         start on the scene NAME\n"
         "  --headless           no window: software rendering, 1/60 s per frame\n"
         "  --frames N           run N frames (1 to 1000000000), then quit (headless: 60; a replay: to its end)\n"
         "  --screenshot FILE    write the last frame as a PNG\n"
         "  --render-size WxH    headless: draw at W x H real pixels, any shape (1440x2560, 1920x1080)\n"
         "  --settings FILE      read settings from FILE (default $XDG_CONFIG_HOME/tessera/settings.ini,\n"
         "                       ~/.config/tessera/settings.ini), read over the system-wide ones\n"
         "                       (/etc/xdg/tessera/settings.ini); a FILE that is missing is an error\n"
         "  --set KEY=VALUE      set one setting (after the file; not reward.key); every key is\n"
         "                       described in " + reference + "\n"
         "  --record FILE        write every input event, its frame, the seed and the settings to FILE\n"
         "  --replay FILE        play FILE back (headless or in a window) with its seed and settings\n"
         "  --seed N             seed the run's random choices (shuffles, house-advert pictures)\n"
         "  --export N DIR       write finished picture N as a PNG and its time-lapse as a GIF into DIR\n"
         "  --import FILE        make a PNG or JPEG into a picture of your own (no window opens)\n"
         "  --size GROUP         the board size of an import: small, middle (default) or large\n"
         "  --backup FILE        write all progress (store, paintings, fill logs, own pictures) into FILE\n"
         "  --restore FILE       merge the progress in FILE into the data folder (the game must be closed)\n"
         "\n"
         "Controls (the left mouse button is the finger):\n"
         "  click                paint a cell; press a control\n"
         "  hold still, drag     paint a stroke\n"
         "  quick drag           pan the board (scroll the title list)\n"
         "  wheel                zoom the board (scroll the title list)\n"
         "  right button         the second finger's marker (pinch)\n"
         "  1-9, 0               pick the palette's colours\n"
         "  + and -              zoom the board\n"
         "  Shift+arrow keys     pan the board (the arrow keys alone move the cell cursor)\n"
         "  Home                 reset the board's view\n"
         "  Space                go to the nearest cell still to paint in the chosen colour\n"
         "  Escape, Backspace    the phone's back key\n"
         "  F11                  toggle full screen\n"
         "  drop a PNG or JPEG   on the title: it becomes a picture of the group shown\n"
         "\n"
         "Keys (every screen plays without a mouse):\n"
         "  Tab, Shift+Tab       menus and panels: the next / previous control\n"
         "  arrows               menus: the nearest control that way; board: move the cell cursor\n"
         "  Return, Space        menus: press the focused control\n"
         "  Return               board: paint the cursor's cell; held while the arrows move: a stroke\n"
         "  Space                board: the next cell to paint in the chosen colour\n"
         "  Shift+arrows         pan the board\n"
         "  + and -              zoom the board\n"
         "  Tab, Shift+Tab, Page Down, Page Up\n"
         "                       board: the next / previous colour with cells left\n"
         "  M, B, S, E           the magic pen, the bomb, the spray, the eraser\n"
         "  G                    board: the shop\n"
         "  Ctrl+Z               board: undo the last tap, stroke, eraser use or item\n"
         "  Ctrl+Shift+Z, Ctrl+Y board: redo\n"
         "  P, Escape            pause\n"
         "\n"
         "A controller (plugged in before or during play):\n"
         "  d-pad, left stick    move the focus or the cell cursor\n"
         "  A                    press; paint (held while moving: a stroke)\n"
         "  B                    back      X  the next cell to paint\n"
         "  LB, RB               the previous / next colour\n"
         "  LT, RT               zoom out / in\n"
         "  right stick          pan the board\n"
         "  Y                    undo (with LB or RB held: redo)   Back  redo\n"
         "  Start                pause     left stick pressed  the shop\n"
         "\n"
         "Environment:\n"
         "  TESSERA_ASSETS       the game's assets folder; without it," + assets + "\n"
         "  XDG_CONFIG_HOME      where settings.ini lives (tessera/settings.ini; default ~/.config)\n"
         "  XDG_DATA_HOME        where progress lives (tessera/; default ~/.local/share)\n"
         "  XDG_STATE_HOME       where the log lives (tessera/tessera.log; default ~/.local/state)\n"
         "                       relative XDG paths are ignored\n"
         "  TESSERA_RB_KEY       the reward service key, when the settings file has no reward.key\n"
         "  LC_ALL, LC_MESSAGES, LANG\n"
         "                       the captions' language, the first one set (ko: Korean, ja:\n"
         "                       Japanese, else English), unless the title's language control\n"
         "                       chose one; and the country without device.country\n"
         "\n"
         "Exit status:\n"
         "  0  the game ran and ended normally\n"
         "  1  it could not run: no display (use --headless), no assets, no data folder, a\n"
         "     screenshot or recording not written\n"
         "  2  a bad command line: an unknown option, a bad value, a missing --settings file, an\n"
         "     unknown scene, an unreadable --replay file\n"
         "  3  the game is already running with this data folder\n";
}

}  // namespace app
