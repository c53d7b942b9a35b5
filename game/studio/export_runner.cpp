/*
 * Runs one export at a time on its own worker and turns its state into label text. begin() starts
 * the job and update() polls it each frame; reported_ makes sure the end is logged and shown once,
 * after which update() does nothing until the next begin().
 */
#include "game/studio/export_runner.h"

#include "engine/core/log.h"
#include "game/services/localised.h"

namespace game::studio {

namespace {
const Localised kExporting{"Exporting… ", "내보내는 중… ", "書き出し中… "};
const Localised kExported{"Saved in ", "저장한 곳: ", "保存先: "};
const Localised kExportFailed{"Export failed: ", "내보내지 못했어요: ", "書き出せませんでした: "};
}  // namespace

std::string exportProgressLine(float progress) {
  return localised(kExporting) + std::to_string(static_cast<int>(progress * 100)) + " %";
}

namespace {
constexpr std::size_t kFolderChars = 36;  // what the panels' result line holds at its full size
// Byte offsets of the code points of s.
std::vector<std::size_t> codePoints(const std::string& s) {
  std::vector<std::size_t> at;
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts each character once, at
  // its first byte.
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at.push_back(i);
  return at;
}
}  // namespace

std::string elideMiddle(const std::string& s, std::size_t max) {
  const std::vector<std::size_t> at = codePoints(s);
  if (at.size() <= max || max < 3) return s;
  // One place goes to the ellipsis and an odd one left over to the tail, which holds the folder's
  // own name: max 36 keeps 17 characters in front and 18 behind.
  const std::size_t keep = max - 1, head = keep / 2, tail = keep - head;
  return s.substr(0, at[head]) + "…" + s.substr(at[at.size() - tail]);
}

std::string exportResultLine(const ExportResult& r) {
  return r.ok ? localised(kExported) + elideMiddle(r.png.parent_path().string(), kFolderChars)
              : localised(kExportFailed) + r.error;
}

std::string exportLogLine(int number, const ExportResult& r) {
  return r.ok ? "exported picture " + std::to_string(number) + " to " + r.png.parent_path().string()
              : "export of picture " + std::to_string(number) + " failed: " + r.error;
}

void ExportRunner::begin(int number, const engine::Texture& picture, std::vector<Index> order, std::filesystem::path folder) {
  if (running() || picture.empty()) return;
  number_ = number;
  // Cleared before the update() below, which would otherwise return without showing the first
  // progress line.
  reported_ = false;
  job_ = std::make_unique<ExportJob>(number, picture, std::move(order), std::move(folder));
  update();
}

void ExportRunner::update() {
  if (!job_ || reported_) return;
  auto* label = gameObject().getComponent<engine::Label>();
  // The result is read only once the job is done, because the worker fills it in before setting
  // its done flag.
  if (!job_->done()) {
    if (label) label->setText(exportProgressLine(job_->progress()));
    return;
  }
  reported_ = true;
  engine::log(exportLogLine(number_, job_->result()));
  if (label) label->setText(exportResultLine(job_->result()));
}

}  // namespace game::studio
