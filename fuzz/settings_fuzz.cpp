// Feeds arbitrary settings files and --set values to the settings reader, then reads the values
// back as text, whole numbers and fractions, as the game's readers do. Nothing may crash, throw
// or hang.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "fuzz/fuzz_driver.h"
#include "game/game.h"

namespace {

const std::filesystem::path& fileOnce() {
  static const std::filesystem::path f = fuzz::scratchFolder("settings") / "settings.ini";
  return f;
}

void readBack(const std::string& key) {
  (void)engine::Settings::get(key);
  (void)engine::Settings::find(key);
  (void)engine::Settings::getInt(key, -1);
  (void)engine::Settings::getDouble(key, -1);
}

void feed(std::string_view input) {
  engine::setLogToStderr(false);
  game::registerSettingKeys();  // the values of the game's keys are checked as the game does
  {
    std::ofstream out(fileOnce(), std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  engine::Settings::loadFile(fileOnce());
  // Every line also as a --set value, and its key read back.
  std::string_view rest = input;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string line(rest.substr(0, nl));
    engine::Settings::setFromAssignment(line);
    readBack(line.substr(0, line.find('=')));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  for (const char* key : {"ads.load_delay", "device.platform", "device.country", "reward.key", "more.apps"})
    readBack(key);
  engine::Settings::clear();
}

std::vector<std::string> builtInCorpus() {
  return {"ads.load_delay = 2.5\n[device]\nplatform = android\ncountry = KR\n",
          "# comment\n; comment\n[reward]\nkey=0123456789ABCDEF0123456789ABCDEF\n",
          "ads.load_delay=abc\ndevice.platform=windows\nunknown.key=1\n",
          "[\n[]\n[a.b]\n=\n==\nkey\n  key  =  spaced value  \r\n",
          "ads.load_delay=1e999\nads.load_delay=-2147483649\nads.load_delay=nan\n",
          std::string("k=\0v\n", 5)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

TESSERA_FUZZ_MAIN("settings_fuzz", builtInCorpus, feed)
