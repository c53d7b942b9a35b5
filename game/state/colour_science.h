#pragma once
// Colour arithmetic shared by picture import, the colour-vision cues and export: sRGB <-> CIE Lab
// (D65) and the ΔE76 distance, with the merge limits the built-in pictures were made with.
#include <array>
#include <cstdint>

namespace game {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const Rgb8&) const = default;
};

struct Lab {
  double L = 0, a = 0, b = 0;
};

// Two colours closer than this (ΔE76) count as one colour, except when both are near-neutral
// (chroma below kGreyChroma), where the smaller limit keeps grey shading steps apart.
inline constexpr double kMergeDe = 8.0;
inline constexpr double kMergeDeGrey = 6.0;
inline constexpr double kGreyChroma = 10.0;

Lab toLab(Rgb8 c);
Rgb8 fromLab(const Lab& lab);
double deltaE(const Lab& x, const Lab& y);
double chroma(const Lab& c);
double mergeLimit(const Lab& x, const Lab& y);

// sRGB channel (0..255) <-> linear light (0..1).
double toLinear(std::uint8_t v);
std::uint8_t fromLinear(double v);

// Dichromat simulations (full severity) in linear RGB.
enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };
inline constexpr std::array<Deficiency, 3> kDeficiencies = {Deficiency::Protanopia, Deficiency::Deuteranopia,
                                                             Deficiency::Tritanopia};
Rgb8 simulate(Deficiency d, Rgb8 c);

}  // namespace game
