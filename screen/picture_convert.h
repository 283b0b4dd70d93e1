#pragma once
// Any picture, scaled to 256 x 192, as the screen that shows it best within the
// attributes: one ink, one paper and one brightness for every 8 x 8 cell.

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/picture_scale.h"
#include "screen/screen_data.h"

namespace tessel {

enum class TDither { None, Bayer4, Bayer8, Floyd, Atkinson };

// The import options, from the command line or the window's import bar.
struct TImportOptions {
  TFit Fit = TFit::Fit;
  TDither Dither = TDither::None;
  bool NoBright = false;  // every cell BRIGHT off
  bool Mono = false;      // black and white only
  friend bool operator==(const TImportOptions&, const TImportOptions&) = default;
};

// The screen, in its fewest-bits encoding. Without dithering every cell takes
// the attribute and pixels that minimise the sum over its 64 pixels of the
// squared OKLab distance to the source: the exact optimum, found by trying
// every attribute the options allow. Dithered, the attribute is the one whose
// two colours, mixed, come nearest to the cell, and for error diffusion the
// best of the few nearest after trying the diffusion with each.
ScreenData ConvertToScreen(const TLinearImage& image, const TImportOptions& options);

// The mean OKLab distance between a rendered frame and the linear-light
// source it was made from.
double MeanOklabError(const TLinearImage& source, const Frame& frame);

double MeanOklabError(const TLinearImage& a, const TLinearImage& b);

// The mean OKLab error after both are blurred by a Gaussian of `sigma`: the
// error as the eye sees it from a distance, where dithered pixels mix.
double BlurredOklabError(const TLinearImage& source, const Frame& frame, double sigma);

// The frame as linear light, to compare or blur.
TLinearImage FrameToLinear(const Frame& frame);

// A Gaussian blur (sigma in pixels, edges clamped) in linear light: how the
// eye mixes dithered pixels from a viewing distance.
TLinearImage GaussianBlur(const TLinearImage& image, double sigma);

// The names the command line and the window use: "none", "bayer4", "bayer8",
// "floyd", "atkinson"; "fit", "fill", "stretch".
std::string_view DitherName(TDither dither);
std::string_view FitName(TFit fit);

}  // namespace tessel
