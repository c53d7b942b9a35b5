/*
 * Converts 8-bit sRGB colours to Lab and back, measures how far apart two Lab colours lie, and
 * simulates dichromat vision. Each path runs through linear light: toLinear opens both toLab and
 * simulate, and fromLinear closes both fromLab and simulate, so results outside the displayable
 * range are clamped in that one place. The functions share no mutable state and can be called in
 * any order.
 */
#include "game/state/colour_science.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};
constexpr double kD = 6.0 / 29.0;

// Cube root for larger values and a straight line near black, where the root would be too steep.
// The two pieces meet: at t = kD³ the root gives 6/29 and the line gives 2/29 + 4/29. labFInv
// therefore switches at kD, not at kD³.
double labF(double t) { return t > kD * kD * kD ? std::cbrt(t) : t / (3 * kD * kD) + 4.0 / 29.0; }
double labFInv(double t) { return t > kD ? t * t * t : 3 * kD * kD * (t - 4.0 / 29.0); }

// Machado, Oliveira and Fernandes (2009), severity 1.0, applied to linear RGB.
constexpr double kSim[3][3][3] = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};

}  // namespace

double toLinear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t fromLinear(double v) {
  v = std::clamp(v, 0.0, 1.0);
  const double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

Lab toLab(Rgb8 c) {
  const double r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhite[0];
  const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kWhite[1];
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhite[2];
  const double fx = labF(x), fy = labF(y), fz = labF(z);
  // White has x, y and z near 1, so L is 116 - 16 = 100 and a and b are near 0.
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Rgb8 fromLab(const Lab& lab) {
  const double fy = (lab.L + 16.0) / 116.0;
  const double x = labFInv(fy + lab.a / 500.0) * kWhite[0];
  const double y = labFInv(fy) * kWhite[1];
  const double z = labFInv(fy - lab.b / 200.0) * kWhite[2];
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return {fromLinear(r), fromLinear(g), fromLinear(b)};
}

double deltaE(const Lab& x, const Lab& y) {
  return std::sqrt((x.L - y.L) * (x.L - y.L) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

double chroma(const Lab& c) { return std::hypot(c.a, c.b); }

double mergeLimit(const Lab& x, const Lab& y) {
  // Both colours must be near-neutral for the smaller limit: chromas 4 and 9 give 6.0, but 4 and
  // 12 give 8.0.
  return chroma(x) < kGreyChroma && chroma(y) < kGreyChroma ? kMergeDeGrey : kMergeDe;
}

Rgb8 simulate(Deficiency d, Rgb8 c) {
  // The enum value indexes kSim, so the order of Deficiency and of the matrices must stay the
  // same.
  const auto& m = kSim[static_cast<int>(d)];
  const double in[3] = {toLinear(c.r), toLinear(c.g), toLinear(c.b)};
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
  return {fromLinear(out[0]), fromLinear(out[1]), fromLinear(out[2])};
}

}  // namespace game
