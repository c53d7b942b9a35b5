// Feeds arbitrary answer bodies through the reward client's answer handling: the envelope, the
// opening of "data" with a key, and the inner records. It must never crash, throw or hang.
#include "game/reward/aes.h"
#include "game/reward/envelope.h"
#include "game/reward/records.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_driver.h"

namespace {

const std::string kKey = "0123456789ABCDEF0123456789ABCDEF";
const std::string kAuk = "A1B2C3D4E5F60718";

void feed(std::string_view text) {
  std::string error;
  (void)game::openSealedAnswer<game::GameGetDAccountResDecrypt>(text, kKey, &error);
  (void)game::openSealedAnswer<game::GameRBUPDResDecrypt>(text, kAuk, &error);
  // Bodies that are themselves sealed text, or inner records in the clear.
  (void)game::AES::AESDecrypt256(text, kKey);
  (void)game::GameRBUPDResDecrypt::fromJson(text, &error);
  (void)game::GameGetDAccountResDecrypt::fromJson(text, &error);
  // A body that happens to open must also survive being wrapped as a successful answer.
  const std::string wrapped = game::AESResponse{1, std::string(text)}.toJson();
  (void)game::openSealedAnswer<game::GameRBUPDResDecrypt>(wrapped, kAuk, &error);
  const auto sealed = game::AES::AESEncrypt256(text, kAuk);
  if (sealed)
    (void)game::openSealedAnswer<game::GameRBUPDResDecrypt>(game::AESResponse{1, *sealed}.toJson(), kAuk, &error);
}

std::vector<std::string> builtInCorpus() {
  std::vector<std::string> corpus = {
      "",
      "{",
      "null",
      "[]",
      R"({"result":1})",
      R"({"result":1,"data":""})",
      R"({"result":1,"data":"@@@@"})",
      R"({"result":1,"data":"AAAAAAAAAAAAAAAAAAAAAA=="})",
      R"({"result":10300,"data":"x"})",
      R"({"result":"1","data":1})",
      R"({"result":1e400})",
      R"({"result":-1,"data":null,"extra":[[[[[[[[[[]]]]]]]]]]})",
      R"({"rb":2147483648,"overUserRB":-1,"auk":"k"})",
      std::string(10000, '['),
      "{\"data\":\"\xff\xfe\"}",
      "<html><body>502 Bad Gateway</body></html>",
  };
  const auto inner = game::GameRBUPDResDecrypt{3, 1, 0, "NEXTKEY0NEXTKEY0"}.toJson();
  if (auto s = game::sealAnswer(inner, kAuk)) corpus.push_back(*s);
  if (auto s = game::sealAnswer(game::GameGetDAccountResDecrypt{1001, kAuk}.toJson(), kKey)) corpus.push_back(*s);
  if (auto s = game::AES::AESEncrypt256("not json", kAuk)) corpus.push_back(game::AESResponse{1, *s}.toJson());
  return corpus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

TESSERA_FUZZ_MAIN("reward_answer_fuzz", builtInCorpus, feed)
