// Checks the shipped content in assets/: the 993 pictures against their manifest and the rules
// the board relies on, the sprite atlas against every sprite name the screens ask for, and the
// presence and format of the clips, how-to textures and fonts.
#include <gtest/gtest.h>
#include <spng.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Root of the shipped content, given by the build as a macro. Apart from the junk PNG in the temp
// folder, the files opened below are looked up under it.
const fs::path kAssets{TESSERA_ASSETS_DIR};
// Pictures are numbered 1 to 993 and stored as number.png. Adding or removing one means changing
// this count, the manifest and possibly the group ranges below together.
constexpr int kPictureCount = 993;
// Upper limit on distinct visible colours in one picture. The atlas test does not use it: it asks
// for number sprites up to the largest count the manifest really holds.
constexpr int kMaxPalette = 24;

// A file that cannot be opened gives nullopt, while an empty file gives an empty vector, so
// callers that care about content check the size themselves. Binary mode keeps line-end
// translation from altering image and sound bytes.
std::optional<std::vector<unsigned char>> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// bitDepth and colorType describe the file as stored, not the decoded pixels. Decoding converts to
// RGBA8 whatever the source, so only these two fields can show that a picture was saved in another
// format.
struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    std::vector<unsigned char> rgba;  // decoded only when asked for
};

// Reads a PNG's header and, when decode is set, its pixels as RGBA8 top row first.
std::optional<Png> loadPng(const fs::path& path, bool decode) {
    // The decoder reads from this buffer without copying it, so the buffer has to stay alive until
    // the context is freed.
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return std::nullopt;
    Png png;
    spng_ihdr ihdr{};
    // From here on a failure only clears ok instead of returning, so each path reaches the one
    // spng_ctx_free below. The && also keeps the header from being read when the buffer was not
    // accepted.
    bool ok = spng_set_png_buffer(ctx, bytes->data(), bytes->size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0;
    if (ok) {
        png.width = ihdr.width;
        png.height = ihdr.height;
        png.bitDepth = ihdr.bit_depth;
        png.colorType = ihdr.color_type;
    }
    size_t size = 0;
    // Without decode only the header is checked, so damaged pixel data goes unnoticed. With it,
    // the size is asked for first because the decoder writes into memory the caller provides: a 30
    // by 30 picture needs 30 * 30 * 4 = 3600 bytes.
    if (ok && decode) {
        ok = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
        if (ok) {
            png.rgba.resize(size);
            ok = spng_decode_image(ctx, png.rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
        }
    }
    spng_ctx_free(ctx);
    if (!ok) return std::nullopt;
    return png;
}

// A colour in CIE L*a*b*: l runs from 0 for black to 100 for white, a from green to red, b from
// blue to yellow. Neutral greys have a and b near 0, which mergeLimit relies on.
struct Lab {
    double l, a, b;
};

// Takes 0xRRGGBB and goes from sRGB to linear light, then to XYZ, then to Lab. White shows the
// scaling: each channel becomes 1, x, y and z become 1, f gives 1, and the result is L = 116 - 16
// = 100 with a and b at 0.
Lab toLab(uint32_t rgb) {
    auto lin = [](double c) {
        c /= 255.0;
        // sRGB is a straight line near black and a power curve above it; using the power part
        // alone would shift the darkest colours.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = lin((rgb >> 16) & 255), g = lin((rgb >> 8) & 255), b = lin(rgb & 255);
    // x and z are divided by the D65 white point so that greys land on a = b = 0. y needs no
    // division because its three weights already add up to 1.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double d = 6.0 / 29.0;
    // Below d cubed, about 0.00886, the cube root is too steep, so a line takes over that meets it
    // at that point. Black gives f = 4/29, and 116 * 4/29 - 16 = 0.
    auto f = [d](double t) { return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// Plain straight-line distance in Lab, the 1976 formula. It is symmetric, so the palette check
// needs to visit each pair only once.
double deltaE76(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// The colour reduction keeps near-neutral pairs apart down to a smaller distance, so that
// grey shading steps survive; every other pair is at least the full limit apart.
double mergeLimit(const Lab& p, const Lab& q, const json& manifest) {
    // The threshold and both limits come from the manifest, so the check follows the values stored
    // with the pictures. A missing key makes at() throw, which fails the test.
    const double grey = manifest.at("grey_chroma").get<double>();
    // The distance from the a = b = 0 axis is the chroma, so lightness plays no part. Both colours
    // must be below the threshold: a grey next to a tinted colour gets the full limit.
    const bool bothGrey = std::hypot(p.a, p.b) < grey && std::hypot(q.a, q.b) < grey;
    return bothGrey ? manifest.at("merge_limit_grey_de76").get<double>()
                    : manifest.at("merge_limit_de76").get<double>();
}

// The bounds are inclusive: 30 by 30 is 900 cells and still small, 31 by 30 is 930 and middle, 60
// by 60 is 3600 and middle, 61 by 60 is 3660 and large.
std::string groupOfArea(uint64_t area) {
    if (area <= 900) return "small";
    if (area <= 3600) return "middle";
    return "large";
}

// Parses the two JSON files once and shares them between the tests of this suite, which only read
// them. Tests that need neither use plain TEST with another suite name.
class ContentTest : public ::testing::Test {
protected:
    // Each ASSERT leaves this function at once, so without a manifest the atlas is not loaded
    // either and atlas_ stays null. Malformed JSON throws from parse.
    static void SetUpTestSuite() {
        auto bytes = readFile(kAssets / "LEVEL" / "manifest.json");
        ASSERT_TRUE(bytes.has_value()) << "manifest.json missing";
        manifest_ = json::parse(bytes->begin(), bytes->end());
        auto atlas = readFile(kAssets / "ui" / "atlas.json");
        ASSERT_TRUE(atlas.has_value()) << "atlas.json missing";
        atlas_ = json::parse(atlas->begin(), atlas->end());
    }
    static json manifest_;
    static json atlas_;
};
// Static members need a definition outside the class. Both start as JSON null and are filled in
// SetUpTestSuite.
json ContentTest::manifest_;
json ContentTest::atlas_;

TEST_F(ContentTest, ManifestListsEveryPictureOnceWithTheIssuesGroupSizes) {
    const auto& pics = manifest_.at("pictures");
    ASSERT_EQ(pics.size(), static_cast<size_t>(kPictureCount));
    std::map<std::string, int> counts;
    for (size_t i = 0; i < pics.size(); ++i) {
        // Requiring number to equal position + 1 rules out gaps, duplicates and a wrong order in
        // one check. The picture test depends on it when it takes pics[n - 1] as the entry for
        // n.png.
        EXPECT_EQ(pics[i].at("number").get<int>(), static_cast<int>(i) + 1);
        counts[pics[i].at("group").get<std::string>()]++;
    }
    // about 300 small, 400 middle and 290 large pictures
    const std::map<std::string, std::pair<int, int>> ranges{
        {"small", {270, 330}}, {"middle", {370, 430}}, {"large", {260, 320}}};
    // counts[group] adds a zero entry for a group that no picture uses, so after this loop the map
    // holds these three names at least. The size check below can then differ from 3 only through
    // an extra name.
    for (const auto& [group, range] : ranges) {
        SCOPED_TRACE(group);
        EXPECT_GE(counts[group], range.first);
        EXPECT_LE(counts[group], range.second);
        EXPECT_EQ(manifest_.at("counts").at(group).get<int>(), counts[group]);
    }
    EXPECT_EQ(counts.size(), 3u) << "a picture with an unknown group";
}

TEST_F(ContentTest, EveryPictureIsAnExactRgbaGridMatchingItsManifestEntry) {
    const auto& pics = manifest_.at("pictures");
    ASSERT_EQ(pics.size(), static_cast<size_t>(kPictureCount));
    for (int n = 1; n <= kPictureCount; ++n) {
        SCOPED_TRACE("picture " + std::to_string(n));
        const json& entry = pics[n - 1];
        auto png = loadPng(kAssets / "LEVEL" / (std::to_string(n) + ".png"), true);
        // Has to be an ASSERT, since the lines after it read through png. One unreadable picture
        // therefore ends the whole test, while the EXPECT checks let the later pictures run.
        ASSERT_TRUE(png.has_value()) << "missing or undecodable";
        EXPECT_EQ(png->bitDepth, 8);
        EXPECT_EQ(png->colorType, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
        EXPECT_EQ(png->width, entry.at("width").get<uint32_t>());
        EXPECT_EQ(png->height, entry.at("height").get<uint32_t>());
        // Widening before the multiplication keeps large header values from wrapping around in 32
        // bits and landing in a smaller group.
        const uint64_t area = uint64_t{png->width} * png->height;
        EXPECT_EQ(groupOfArea(area), entry.at("group").get<std::string>()) << "area " << area;

        std::set<uint32_t> palette;
        size_t cells = 0;
        bool onlyBinaryAlpha = true;
        for (size_t i = 0; i + 3 < png->rgba.size(); i += 4) {
            // Fully transparent pixels are empty cells: their RGB is ignored, so leftover colour
            // under them does not enlarge the palette. A partly transparent pixel fails the alpha
            // check but is still counted as a cell.
            const unsigned char a = png->rgba[i + 3];
            if (a != 0 && a != 255) onlyBinaryAlpha = false;
            if (a == 0) continue;
            ++cells;
            // Packed as 0xRRGGBB, the layout toLab expects. The set removes repeats, so its size
            // is the number of distinct colours.
            palette.insert((uint32_t{png->rgba[i]} << 16) | (uint32_t{png->rgba[i + 1]} << 8) | png->rgba[i + 2]);
        }
        EXPECT_TRUE(onlyBinaryAlpha) << "alpha other than 0 or 255";
        EXPECT_GT(cells, 0u);
        EXPECT_GE(palette.size(), 2u);
        EXPECT_LE(palette.size(), static_cast<size_t>(kMaxPalette));
        EXPECT_EQ(palette.size(), entry.at("colours").get<size_t>());

        std::vector<Lab> labs;
        // The set is sorted, so i and j in the failure message are positions in ascending 0xRRGGBB
        // order, not the order in which the colours appear in the picture.
        for (uint32_t c : palette) labs.push_back(toLab(c));
        // Visits each unordered pair once, at most 24 * 23 / 2 = 276 for a full palette. The 1e-6
        // absorbs rounding for a pair lying exactly on its limit.
        for (size_t i = 0; i < labs.size(); ++i)
            for (size_t j = i + 1; j < labs.size(); ++j)
                EXPECT_GE(deltaE76(labs[i], labs[j]) + 1e-6, mergeLimit(labs[i], labs[j], manifest_))
                    << "two palette colours are too close: " << i << ", " << j;
    }
}

// Pins down the conversion the palette check rests on; an error in toLab could otherwise let
// colours that are too close pass.
TEST(ContentColour, DeltaEMatchesKnownValues) {
    // white to black is 100 in L; pure red sits at the textbook L 53.24, a 80.09, b 67.20
    EXPECT_NEAR(deltaE76(toLab(0xFFFFFF), toLab(0x000000)), 100.0, 1e-3);
    const Lab red = toLab(0xFF0000);
    EXPECT_NEAR(red.l, 53.24, 0.01);
    EXPECT_NEAR(red.a, 80.09, 0.01);
    EXPECT_NEAR(red.b, 67.20, 0.01);
    EXPECT_NEAR(deltaE76(toLab(0x808080), toLab(0x808080)), 0.0, 1e-12);
}

// Builds the list of names the atlas must contain: fixed names, one img_ sprite per palette
// number, and each prefix in three languages. Names such as small1_ are in the fixed list and also
// serve as prefixes, so both small1_ and small1_en are required.
std::vector<std::string> requiredSprites(int maxPalette) {
    std::vector<std::string> names{
        "rect", "white", "check", "dot_01", "dot_02", "sound_01", "sound_02",
        "panel_bg", "button_bg", "button_round", "level_button_bg", "palette_button", "palette_selected",
        "icon_magicpen", "icon_bomb", "icon_spray", "icon_eraser", "icon_zoomin", "icon_zoomout",
        "icon_reset", "icon_shop", "icon_gold", "icon_howto", "icon_more", "icon_home", "icon_pause",
        "icon_back", "icon_close", "rb_on", "rb_off", "fx_bomb", "fx_spray", "loading_bar_bg",
        "loading_bar_fill", "spinner", "arrow_left", "arrow_right", "badge_installed", "badge_hot",
        "timer_fill", "small1_", "small2_", "middle1_", "middle2_", "large1_", "large2_",
        "pixelzoo", "blockdrop", "sudokugo", "mahjongtrip", "wordgarden", "bubblepop", "tilematch",
        "nonogram", "jigsawday", "solitaire", "colorflow", "mazerun", "hexafit", "spotdiff", "linkdots",
        "fruitmerge", "cookieshop", "melodytap", "starfarm", "tessera"};
    // Starts at 1: a largest palette of 3 asks for img_1, img_2 and img_3.
    for (int k = 1; k <= maxPalette; ++k) names.push_back("img_" + std::to_string(k));
    // The array size must match the number of entries. With a larger size the rest would be null
    // pointers, which std::string cannot be built from.
    const std::array<const char*, 32> prefixes{
        "title_", "pause_", "home_", "continue_", "renew_", "clear_", "next_", "magicpencil_",
        "magicpencil_howto_", "magicbrush_", "magicbrush_howto_", "magicspray_", "magicspray_howto_",
        "cancel_", "yes_", "no_", "review01_", "review02_", "gold_", "watchad_", "shop_", "watch_",
        "free_", "exit the game_", "moregame_", "moregame2_", "small1_", "small2_", "middle1_",
        "middle2_", "large1_", "large2_"};
    for (const char* p : prefixes)
        for (const char* lang : {"en", "kr", "jp"}) names.push_back(std::string(p) + lang);
    return names;
}

TEST_F(ContentTest, AtlasHoldsEverySpriteNameInsideItsPage) {
    int maxPalette = 0;
    // The picture test ties colours to the real palette size, so the largest value tells how many
    // number sprites the board can need.
    for (const auto& p : manifest_.at("pictures")) maxPalette = std::max(maxPalette, p.at("colours").get<int>());
    ASSERT_GT(maxPalette, 0);

    std::vector<std::pair<uint32_t, uint32_t>> pageSizes;
    for (const auto& page : atlas_.at("pages")) {
        // The header is enough here, as only size and colour type are compared.
        auto png = loadPng(kAssets / "ui" / page.get<std::string>(), false);
        ASSERT_TRUE(png.has_value()) << page;
        EXPECT_LE(png->width, 2048u);
        EXPECT_LE(png->height, 2048u);
        EXPECT_EQ(png->colorType, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
        // Position in this vector is the page number that sprites refer to. The ASSERT above keeps
        // them in step by ending the test rather than skipping a page.
        pageSizes.emplace_back(png->width, png->height);
    }
    const json& sprites = atlas_.at("sprites");
    for (const std::string& name : requiredSprites(maxPalette)) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(sprites.contains(name)) << "sprite missing from the atlas";
        const json& s = sprites.at(name);
        const int page = s.at("page").get<int>();
        // Both bounds are ASSERTs because page indexes pageSizes further down.
        ASSERT_GE(page, 0);
        ASSERT_LT(page, static_cast<int>(pageSizes.size()));
        const long x = s.at("x"), y = s.at("y"), w = s.at("w"), h = s.at("h");
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        // The right and bottom edges are exclusive: a sprite at x = 2000 with w = 48 ends at 2048
        // and just fits a page of that width.
        EXPECT_LE(x + w, static_cast<long>(pageSizes[page].first));
        EXPECT_LE(y + h, static_cast<long>(pageSizes[page].second));
        const auto border = s.at("border").get<std::vector<int>>();
        ASSERT_EQ(border.size(), 4u);
        // The first and third border values share the width, the second and fourth the height.
        // Their sum may equal the size, which leaves no middle part, but may not exceed it.
        EXPECT_LE(border[0] + border[2], w);
        EXPECT_LE(border[1] + border[3], h);
    }
}

TEST_F(ContentTest, AtlasSpritesDoNotOverlap) {
    struct R {
        std::string name;
        long page, x, y, w, h;
    };
    std::map<std::string, R> unique;  // sprites sharing one rectangle (aliases) count once
    for (const auto& [name, s] : atlas_.at("sprites").items()) {
        const std::string key = std::to_string(s.at("page").get<long>()) + ":" + std::to_string(s.at("x").get<long>()) +
                                ":" + std::to_string(s.at("y").get<long>());
        // emplace keeps the first entry for a key, so an alias is dropped here and would not be
        // reported as overlapping its twin.
        unique.emplace(key, R{name, s.at("page"), s.at("x"), s.at("y"), s.at("w"), s.at("h")});
    }
    std::vector<R> rs;
    for (auto& [k, r] : unique) rs.push_back(r);
    for (size_t i = 0; i < rs.size(); ++i)
        for (size_t j = i + 1; j < rs.size(); ++j) {
            const R &a = rs[i], &b = rs[j];
            if (a.page != b.page) continue;
            // One separating axis is enough, and it needs two free pixels. With a at x = 0 and w =
            // 10, b must start at x = 12 or later; at 11 the pair fails unless it is that far
            // apart vertically.
            const bool apart = a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name << " overlap or touch";
        }
}

struct WavInfo {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, dataBytes = 0;
};

// Walks the chunks of a RIFF file and keeps the format fields and the length of the sound data.
// Chunks of other kinds are stepped over, and the order of fmt and data does not matter.
std::optional<WavInfo> readWav(const fs::path& path) {
    auto b = readFile(path);
    // The size test comes first so that both comparisons stay inside the buffer. Bytes 4 to 7, the
    // overall RIFF length, are not looked at.
    if (!b || b->size() < 12 || std::memcmp(b->data(), "RIFF", 4) != 0 || std::memcmp(b->data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // WAV numbers are little-endian, and building them byte by byte works on any host. There is no
    // bounds check in here, so callers must make sure the bytes exist.
    auto u16 = [&](size_t o) { return uint16_t((*b)[o] | ((*b)[o + 1] << 8)); };
    auto u32 = [&](size_t o) { return uint32_t(u16(o)) | (uint32_t(u16(o + 2)) << 16); };
    WavInfo info;
    bool haveFmt = false, haveData = false;
    for (size_t o = 12; o + 8 <= b->size();) {
        const uint32_t len = u32(o + 4);
        // 24 is the 8-byte chunk header plus the 16 bytes of a basic fmt body, which covers the
        // last field read, bits at offset 22.
        if (std::memcmp(b->data() + o, "fmt ", 4) == 0 && o + 24 <= b->size()) {
            info.format = u16(o + 8);
            info.channels = u16(o + 10);
            info.rate = u32(o + 12);
            info.bits = u16(o + 22);
            haveFmt = true;
        } else if (std::memcmp(b->data() + o, "data", 4) == 0) {
            info.dataBytes = len;
            // A data chunk that claims more bytes than the file holds leaves haveData false, so a
            // truncated clip is refused.
            haveData = o + 8 + len <= b->size();
        }
        // Chunks start on even offsets, so an odd length is followed by a pad byte: len = 5 moves
        // on by 8 + 5 + 1 = 14.
        o += 8 + len + (len & 1);
    }
    if (!haveFmt || !haveData) return std::nullopt;
    return info;
}

TEST(ContentSounds, ClipsAreShortMono16BitPcm) {
    const std::vector<std::pair<std::string, double>> clips{
        {"snd_btn", 0.3}, {"snd_select", 0.3}, {"snd_wrong", 0.3}, {"snd_clear", 1.5}};
    for (const auto& [name, maxSeconds] : clips) {
        SCOPED_TRACE(name);
        auto wav = readWav(kAssets / "sounds" / (name + ".wav"));
        ASSERT_TRUE(wav.has_value());
        // Format 1 is uncompressed PCM; the duration below is only right for that, with one
        // channel and 16 bits.
        EXPECT_EQ(wav->format, 1);
        EXPECT_EQ(wav->channels, 1);
        EXPECT_EQ(wav->bits, 16);
        EXPECT_EQ(wav->rate, 44100u);
        // Two bytes per mono sample, so the 0.3 s limit allows 0.3 * 44100 * 2 = 26460 bytes. The
        // lower bound catches clips that are all but empty.
        const double seconds = wav->dataBytes / 2.0 / 44100.0;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LE(seconds, maxSeconds);
    }
}

TEST(ContentTextures, HowToPagesFontsAndCreditsExist) {
    std::vector<std::string> textures{"fx_bomb", "fx_spray"};
    for (int n = 1; n <= 3; ++n) {
        textures.push_back("howto0" + std::to_string(n));
        for (const char* lang : {"en", "kr", "jp"}) textures.push_back("howtotext0" + std::to_string(n) + "_" + lang);
    }
    for (const auto& t : textures) {
        SCOPED_TRACE(t);
        // Decoded in full, although only the size is compared, so that damaged pixel data fails
        // too.
        auto png = loadPng(kAssets / "textures" / (t + ".png"), true);
        ASSERT_TRUE(png.has_value());
        EXPECT_GT(png->width, 0u);
        EXPECT_GT(png->height, 0u);
    }
    for (const char* f : {"fonts/ui.ttf", "fonts/ui_cjk.otf", "fonts/OFL-Quicksand.txt", "fonts/OFL-NotoSansCJK.txt",
                          "CREDITS.md"}) {
        SCOPED_TRACE(f);
        auto bytes = readFile(kAssets / f);
        ASSERT_TRUE(bytes.has_value());
        // Only shows that the file has real content; whether a font can be loaded is not tested
        // here.
        EXPECT_GT(bytes->size(), 100u);
    }
}

TEST(ContentPng, UndecodableOrMissingFilesAreRefused) {
    // Picture numbers start at 1, so this path covers the missing file.
    EXPECT_FALSE(loadPng(kAssets / "LEVEL" / "0.png", true).has_value());
    const fs::path junk = fs::temp_directory_path() / "tessera_content_junk.png";
    {
        // The inner scope closes the stream, so the bytes are on disk before loadPng opens the
        // file.
        std::ofstream out(junk, std::ios::binary);
        // A correct PNG signature followed by text gets past a signature check and fails at the
        // header, so the refusal comes from the decoder and not from a failed open.
        out << "\x89PNG\r\n\x1a\n not really";
    }
    EXPECT_FALSE(loadPng(junk, true).has_value());
    fs::remove(junk);
}

}  // namespace
