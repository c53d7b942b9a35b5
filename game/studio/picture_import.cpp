/*
 * Turns image bytes into a small board of few colours in fixed stages: decode, find the box of
 * visible pixels, sample one colour per cell, reduce the colours, then repaint each filled cell in
 * its nearest palette colour. importPictureFile adds the disk checks and hands the bytes to
 * importPicture, which runs the stages and stops at the first that fails, leaving the picture
 * empty and the reason filled in. No state is kept between calls. Nothing is random and the colour
 * maps are walked in key order, so the same bytes and size give the same board.
 */
#include "game/studio/picture_import.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <vector>

#include "engine/gfx/png.h"
#include "game/state/colour_science.h"

namespace game::studio {

namespace {

// 8 by 8 gives 64 samples per cell, so a cell needs 32 visible ones to be filled.
constexpr int kSub = 8;                  // point samples per cell side
// The share is of filled cells, not of the whole rectangle: with 900 filled cells the limit is
// 3.6, so a colour on 3 cells is folded and one on 4 stays.
constexpr double kRareShare = 0.004;     // colours covering less of the board are folded away
constexpr int kMeansRounds = 10;

// Keeps the weighted sum rather than the mean, so two clusters merge exactly by adding their
// fields. centre() divides by weight, so it may be called only while weight is above zero.
struct Cluster {
  Lab sum{};
  double weight = 0;
  Lab centre() const { return {sum.L / weight, sum.a / weight, sum.b / weight}; }
};

bool isPng(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}
bool isJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// Whether the JPEG carries an Adobe (APP14) segment: CMYK written by Adobe software, which is
// nearly all CMYK there is, stores its inks inverted (255 = no ink).
bool adobeMarked(std::span<const std::uint8_t> b) {
  // Starts past the two-byte start marker that isJpeg has already matched.
  std::size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // the image data begins: no more headers
    // The stored length is big-endian and counts its own two bytes but not the marker. Hence the
    // smallest match is 7 (2 plus the five letters), the text begins at +4, and the step to the
    // next segment is 2 + length. That step is at least 2, so the walk ends even on a zero length.
    const std::size_t length = (static_cast<std::size_t>(b[at + 2]) << 8) | b[at + 3];
    if (marker == 0xEE && length >= 7 && at + 9 <= b.size() && std::equal(b.begin() + at + 4, b.begin() + at + 9, "Adobe"))
      return true;
    at += 2 + length;
  }
  return false;
}

// The decoder gives CMYK as it is stored; the conversion to RGB is the plain one (no colour
// profile), which is all a colour-by-number board needs.
void cmykToRgba(std::vector<std::uint8_t>& px, bool inverted) {
  for (std::size_t k = 0; k + 3 < px.size(); k += 4) {
    int c = px[k], m = px[k + 1], y = px[k + 2], black = px[k + 3];
    // From here on 255 means no ink in all four channels, which lets each colour simply be
    // multiplied by black.
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, black = 255 - black;
    // Adding 127 rounds to nearest: 100 * 201 / 255 is 78.8 and gives 79, where plain truncation
    // would give 78.
    px[k] = static_cast<std::uint8_t>((c * black + 127) / 255);
    px[k + 1] = static_cast<std::uint8_t>((m * black + 127) / 255);
    px[k + 2] = static_cast<std::uint8_t>((y * black + 127) / 255);
    px[k + 3] = 255;
  }
}

// Reads the header first, so the side limit is checked before the pixel buffer is allocated. Once
// the decoder handle exists, failures only set the error and fall through to the shared tjDestroy
// at the end.
std::optional<engine::Texture> decodeJpeg(std::span<const std::uint8_t> bytes, std::string& error) {
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    error = "The JPEG decoder could not start.";
    return std::nullopt;
  }
  int w = 0, h = 0, subsamp = 0, space = 0;
  std::optional<engine::Texture> out;
  if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp, &space) != 0 ||
      w <= 0 || h <= 0) {
    error = "This JPEG file is damaged.";
  } else if (w > kMaxImportSide || h > kMaxImportSide) {
    // importPicture searches this text for "too large" to tell this case from a damaged file, so
    // any rewording has to keep those words.
    error = "This image is too large (at most " + std::to_string(kMaxImportSide) + " pixels a side).";
  } else {
    // The decoder turns YCbCr and grey into RGB itself, but gives CMYK (and YCCK) only as CMYK.
    const bool cmyk = space == TJCS_CMYK || space == TJCS_YCCK;
    // RGBA and CMYK both take four bytes per pixel, so one buffer serves either and cmykToRgba can
    // convert it in place.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    if (tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), rgba.data(), w, 0, h,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0) {
      error = "This JPEG file is damaged.";
    } else {
      if (cmyk) cmykToRgba(rgba, adobeMarked(bytes));
      engine::Texture t(w, h);
      auto& dst = t.mutableBytes();
      const std::size_t row = static_cast<std::size_t>(w) * 4;
      for (int y = 0; y < h; ++y)  // JPEG rows run top down; textures bottom up
        std::copy_n(&rgba[static_cast<std::size_t>(h - 1 - y) * row], row, &dst[static_cast<std::size_t>(y) * row]);
      out = std::move(t);
    }
  }
  tjDestroy(tj);
  return out;
}

struct Box {
  int x0, y0, x1, y1;
};

// The box is half-open: a lone visible pixel at (5, 7) gives 5, 7, 6, 8. It starts inside out, so
// the first hit sets all four sides, and with no hit x1 stays at 0 and the result is empty. The
// alpha limit of 128 is the one sample() uses, so pixels outside the box never count as covered
// there.
std::optional<Box> opaqueBox(const engine::Texture& img) {
  Box b{img.width(), img.height(), 0, 0};
  const auto& px = img.bytes();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (px[(static_cast<std::size_t>(y) * img.width() + x) * 4 + 3] >= 128) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
      }
  if (b.x1 <= b.x0) return std::nullopt;
  return b;
}

// One colour per cell: the colour most fully opaque samples share when it covers half of them
// (flat drawings keep their exact colours), else the mean in linear light (photos). A cell less
// than half covered is a hole.
struct Sampled {
  int w, h;
  std::vector<std::optional<Rgb8>> cells;  // row-major, bottom row first
};

// c is the side of a cell in image pixels. A 200 x 100 box at 60 cells gives c = 3.33 and a 60 x
// 30 board; a 20 x 10 box is under the limit, so c = 1 and each pixel becomes a cell.
Sampled sample(const engine::Texture& img, const Box& box, int longSide) {
  const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  const int L = std::min(longSide, std::max(bw, bh));
  const double c = static_cast<double>(std::max(bw, bh)) / L;
  // The small subtraction stops rounding noise in the division from adding a cell: a quotient of
  // 30.0000000001 must stay 30.
  const int W = std::max(1, static_cast<int>(std::ceil(bw / c - 1e-6)));
  const int H = std::max(1, static_cast<int>(std::ceil(bh / c - 1e-6)));
  // Rounding up can make the grid larger than the box, so the excess is split evenly between both
  // sides. A 100 x 33 box at 30 cells has 10 rows of 3.33 px and overhangs by about 0.17 px at top
  // and bottom.
  const double ox = box.x0 + (bw - W * c) / 2, oy = box.y0 + (bh - H * c) / 2;
  Sampled s{W, H, std::vector<std::optional<Rgb8>>(static_cast<std::size_t>(W) * H)};
  const auto& px = img.bytes();
  std::map<std::uint32_t, int> counts;
  for (int cy = 0; cy < H; ++cy) {
    for (int cx = 0; cx < W; ++cx) {
      counts.clear();
      int covered = 0, opaque = 0;
      double lin[3] = {0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy) {
        // Samples sit at the middle of their eighths of the cell. The clamp is needed because an
        // overhanging grid can reach past the image edge.
        const int y = std::clamp(static_cast<int>(oy + (cy + (sy + 0.5) / kSub) * c), 0, img.height() - 1);
        for (int sx = 0; sx < kSub; ++sx) {
          const int x = std::clamp(static_cast<int>(ox + (cx + (sx + 0.5) / kSub) * c), 0, img.width() - 1);
          const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * img.width() + x) * 4];
          if (p[3] < 128) continue;
          ++covered;
          // The mean takes in the half-transparent samples too, while the exact-colour vote below
          // counts only alpha 255, since soft edges carry blended colours.
          for (int k = 0; k < 3; ++k) lin[k] += toLinear(p[k]);
          if (p[3] == 255) {
            ++opaque;
            ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
          }
        }
      }
      if (covered * 2 < kSub * kSub) continue;
      const auto best = std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
      Rgb8 colour;
      // With no opaque sample the map is empty, so the end test must come first. With 40 covered
      // and 30 opaque samples, a colour on 15 of them is kept exactly; on 14 it is not, and the
      // cell gets the mean.
      if (best != counts.end() && best->second * 2 >= opaque && opaque * 2 >= covered) {
        colour = {static_cast<std::uint8_t>(best->first >> 16), static_cast<std::uint8_t>((best->first >> 8) & 0xFF),
                  static_cast<std::uint8_t>(best->first & 0xFF)};
      } else {
        colour = {fromLinear(lin[0] / covered), fromLinear(lin[1] / covered), fromLinear(lin[2] / covered)};
      }
      s.cells[static_cast<std::size_t>(cy) * W + cx] = colour;
    }
  }
  return s;
}

// Weighted k-means in Lab from farthest-point seeds (deterministic), then the merge and fold rules.
std::vector<Lab> reduce(const std::vector<std::pair<Lab, double>>& colours) {
  std::vector<Lab> centres;
  const std::size_t k = std::min<std::size_t>(kMaxImportColours, colours.size());
  // The most frequent colour first, then each time the colour farthest from every centre so far.
  centres.push_back(std::max_element(colours.begin(), colours.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; })
                        ->first);
  // Distance from each colour to its nearest centre so far. Comparing with the newest centre is
  // enough on each pass, because the earlier ones are already in the minimum.
  std::vector<double> nearest(colours.size(), 1e18);
  while (centres.size() < k) {
    std::size_t far = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      nearest[i] = std::min(nearest[i], deltaE(colours[i].first, centres.back()));
      if (nearest[i] > nearest[far]) far = i;
    }
    // Each colour already coincides with a centre, so another seed would only be a duplicate.
    if (nearest[far] <= 0) break;
    centres.push_back(colours[far].first);
  }
  std::vector<std::size_t> owner(colours.size(), 0);
  std::vector<Cluster> clusters;
  // Rebuilds the clusters from scratch around the current centres; on a tie the lower index wins.
  auto assign = [&] {
    clusters.assign(centres.size(), {});
    for (std::size_t i = 0; i < colours.size(); ++i) {
      std::size_t best = 0;
      for (std::size_t j = 1; j < centres.size(); ++j)
        if (deltaE(colours[i].first, centres[j]) < deltaE(colours[i].first, centres[best])) best = j;
      owner[i] = best;
      auto& cl = clusters[best];
      cl.sum = {cl.sum.L + colours[i].first.L * colours[i].second, cl.sum.a + colours[i].first.a * colours[i].second,
                cl.sum.b + colours[i].first.b * colours[i].second};
      cl.weight += colours[i].second;
    }
  };
  for (int round = 0; round < kMeansRounds; ++round) {
    assign();
    // A centre that attracted no colour stays where it was, which also avoids dividing by a zero
    // weight.
    for (std::size_t j = 0; j < centres.size(); ++j)
      if (clusters[j].weight > 0) centres[j] = clusters[j].centre();
  }
  // The last round moved the centres after assigning, so the clusters are rebuilt once more to
  // match them.
  assign();
  // Empty clusters must go before the loops below call centre(). After this, cluster indices no
  // longer line up with centres.
  std::erase_if(clusters, [](const Cluster& c) { return c.weight <= 0; });

  double total = 0;
  for (const auto& c : clusters) total += c.weight;
  // Adding sums and weights gives the true weighted mean: 30 cells at L 50 and 10 at L 70 become
  // 40 at L 55. The erase shifts later indices, so both loops below search afresh after each
  // merge.
  auto mergeInto = [&](std::size_t from, std::size_t into) {
    clusters[into].sum = {clusters[into].sum.L + clusters[from].sum.L, clusters[into].sum.a + clusters[from].sum.a,
                          clusters[into].sum.b + clusters[from].sum.b};
    clusters[into].weight += clusters[from].weight;
    clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(from));
  };
  // Merge the closest pair under its limit until none is left; then fold the rarest colour into its
  // nearest neighbour while it is rare (two colours always stay, or the picture would be one colour).
  for (;;) {
    double bestGap = 1e18;
    std::size_t a = 0, b = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i)
      for (std::size_t j = i + 1; j < clusters.size(); ++j) {
        const Lab ci = clusters[i].centre(), cj = clusters[j].centre();
        // The limit depends on the pair, so pairs are ranked by how far they fall below it, not by
        // bare distance: distance 5 with limit 8 (-3) merges before distance 4 with limit 5 (-1).
        const double gap = deltaE(ci, cj) - mergeLimit(ci, cj);
        if (gap < bestGap) bestGap = gap, a = i, b = j;
      }
    if (clusters.size() < 2 || bestGap >= 0) break;
    // The heavier cluster keeps its place in the list; the merged centre is the same either way.
    if (clusters[a].weight < clusters[b].weight) std::swap(a, b);
    mergeInto(b, a);
  }
  for (;;) {
    // This floor guards only the folding. The merging above can still leave a single colour, which
    // importPicture reports as OneColour.
    if (clusters.size() <= 2) break;
    std::size_t rare = 0;
    for (std::size_t i = 1; i < clusters.size(); ++i)
      if (clusters[i].weight < clusters[rare].weight) rare = i;
    if (clusters[rare].weight >= kRareShare * total) break;
    // Any index other than rare will do as a start; the loop then looks for a nearer one.
    std::size_t into = rare == 0 ? 1 : 0;
    for (std::size_t i = 0; i < clusters.size(); ++i)
      if (i != rare && deltaE(clusters[i].centre(), clusters[rare].centre()) <
                           deltaE(clusters[into].centre(), clusters[rare].centre()))
        into = i;
    mergeInto(rare, into);
  }
  std::vector<Lab> out;
  for (const auto& c : clusters) out.push_back(c.centre());
  return out;
}

}  // namespace

std::optional<BoardSize> parseBoardSize(const std::string& text) {
  if (text == "small") return BoardSize::Small;
  if (text == "middle") return BoardSize::Middle;
  if (text == "large") return BoardSize::Large;
  return std::nullopt;
}

ImportResult importPicture(std::span<const std::uint8_t> bytes, BoardSize size) {
  ImportResult r;
  if (bytes.size() > kMaxImportFileBytes) {
    r.error = "This file is too large (at most " + std::to_string(kMaxImportFileBytes >> 20) + " MB).";
    r.problem = ImportProblem::TooLarge;
    return r;
  }
  std::optional<engine::Texture> img;
  if (isPng(bytes)) {
    // A failed decode does not say whether damage or size was the cause, so both are reported as
    // Damaged.
    img = engine::decodePng(bytes, {kMaxImportSide, kMaxImportSide});
    if (!img) {
      r.error = "This PNG file is damaged or too large.";
      r.problem = ImportProblem::Damaged;
    }
  } else if (isJpeg(bytes)) {
    img = decodeJpeg(bytes, r.error);
    if (!img) r.problem = r.error.find("too large") != std::string::npos ? ImportProblem::TooLarge : ImportProblem::Damaged;
  } else {
    r.error = "This file is not a PNG or JPEG image.";
    r.problem = ImportProblem::NotAnImage;
  }
  if (!img) return r;
  const auto box = opaqueBox(*img);
  if (!box) {
    r.error = "This image is fully transparent.";
    r.problem = ImportProblem::Transparent;
    return r;
  }
  // The enum's value is itself the cell count of the long side, so Middle passes 60.
  const Sampled s = sample(*img, *box, static_cast<int>(size));

  // Cells per distinct colour, keyed as 0xRRGGBB. The counts become the weights in reduce(), and
  // holes add nothing.
  std::map<std::uint32_t, double> counts;
  for (const auto& c : s.cells)
    if (c) counts[(c->r << 16) | (c->g << 8) | c->b] += 1;
  // colours and keys run in parallel: index i is the same colour in both.
  std::vector<std::pair<Lab, double>> colours;
  std::vector<std::uint32_t> keys;
  for (const auto& [key, n] : counts) {
    colours.push_back({toLab({static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>((key >> 8) & 0xFF),
                              static_cast<std::uint8_t>(key & 0xFF)}),
                       n});
    keys.push_back(key);
  }
  const std::vector<Lab> palette = reduce(colours);
  if (palette.size() < 2) {
    r.error = "This image has only one colour: there would be nothing to paint by number.";
    r.problem = ImportProblem::OneColour;
    return r;
  }
  std::vector<Rgb8> rgb;
  for (const Lab& p : palette) rgb.push_back(fromLab(p));
  // Each sampled colour is matched to the final palette afresh, because merging and folding moved
  // the centres after the last assignment.
  std::map<std::uint32_t, Rgb8> mapped;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    std::size_t best = 0;
    for (std::size_t j = 1; j < palette.size(); ++j)
      if (deltaE(colours[i].first, palette[j]) < deltaE(colours[i].first, palette[best])) best = j;
    mapped[keys[i]] = rgb[best];
  }
  engine::Texture out(s.w, s.h);
  auto& px = out.mutableBytes();
  // Cells and texture pixels share the same order, bottom row first, so one index serves both.
  // Holes are skipped and keep the new texture's initial pixel.
  for (std::size_t k = 0; k < s.cells.size(); ++k) {
    if (!s.cells[k]) continue;
    const Rgb8 c = mapped[(s.cells[k]->r << 16) | (s.cells[k]->g << 8) | s.cells[k]->b];
    px[k * 4] = c.r, px[k * 4 + 1] = c.g, px[k * 4 + 2] = c.b, px[k * 4 + 3] = 255;
  }
  r.picture = std::move(out);
  return r;
}

ImportResult importPictureFile(const std::filesystem::path& file, BoardSize size) {
  ImportResult r;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::is_regular_file(status)) {
    // Said as it is: a folder or a pipe given in place of an image is not a missing file.
    if (std::filesystem::is_directory(status)) r.error = file.string() + " is a folder, not an image file.";
    else if (std::filesystem::exists(status)) r.error = file.string() + " is not a regular file (a pipe, socket or device).";
    else if (ec && ec != std::errc::no_such_file_or_directory) r.error = file.string() + " cannot be read: " + ec.message() + ".";
    else r.error = "There is no file at " + file.string() + ".";
    r.problem = ImportProblem::Unreadable;
    return r;
  }
  // The size is checked before reading, so an oversized file is never loaded into memory.
  // importPicture repeats the check for callers that already hold the bytes.
  const auto n = std::filesystem::file_size(file, ec);
  if (ec || n > kMaxImportFileBytes) {
    r.error = ec ? file.string() + " cannot be read." : "This file is too large (at most " +
                                                          std::to_string(kMaxImportFileBytes >> 20) + " MB).";
    r.problem = ec ? ImportProblem::Unreadable : ImportProblem::TooLarge;
    return r;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  // Also fails when the file could not be opened or has become shorter since its size was taken.
  // An empty file passes and is then refused as not an image.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n))) {
    r.error = file.string() + " cannot be read.";
    r.problem = ImportProblem::Unreadable;
    return r;
  }
  return importPicture(bytes, size);
}

}  // namespace game::studio
