// Feeds arbitrary "clears" texts to the start-up reader: it must never crash or throw, always
// gives maxLevel flags, and reads back exactly what saveClear writes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "fuzz/fuzz_driver.h"
#include "game/state/vars.h"

namespace {

void feed(std::string_view input) {
  engine::setLogToStderr(false);
  const std::int32_t max = input.empty() ? 0 : static_cast<unsigned char>(input[0]) * 4 - 8;  // -8 .. 1012
  const std::string text(input.substr(input.empty() ? 0 : 1));
  const auto flags = game::Vars::parseClears(text, max);
  fuzz::require(flags.size() == static_cast<std::size_t>(std::max(0, max)), "one flag per picture");
  // What the writer makes of these flags reads back as the same flags.
  const std::string written = game::Vars::clearsText(flags);
  fuzz::require(game::Vars::parseClears(written, max) == flags, "clears text round trip");
}

std::vector<std::string> builtInCorpus() {
  return {"\x03" "0,1,0,", "\x03" "1,1", "\x03" "1,1,", "\x01" "", "\xff" "1,0,1,0,1,0,1,0,1,0,",
          "\x03" ",,,,", "\x03" "-1,2147483648,x,", "\x03" "0x1,1e3, 1,+1,", "\x02" "\xff\xfe,1,"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

TESSERA_FUZZ_MAIN("clears_fuzz", builtInCorpus, feed)
