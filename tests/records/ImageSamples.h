// Small images for the photo tests: a colour gradient and a measure of how far a
// decoded image lies from its original.
#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

#include "records/JpegImage.h"

namespace korva::test {

// Smooth colours, which JPEG reproduces closely.
inline TJpegImage Gradient(int width, int height, int shift = 0) {
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgb.push_back(static_cast<unsigned char>((x * 255 / width + shift) % 256));
      rgb.push_back(static_cast<unsigned char>(y * 255 / height));
      rgb.push_back(static_cast<unsigned char>(128 + shift % 64));
    }
  }
  return TJpegImage(width, height, std::move(rgb));
}

// Mean absolute difference per sample; a large value when the sizes differ.
inline double MeanDifference(const TJpegImage& a, const TJpegImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Pixels().empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.Pixels().size(); ++i)
    sum += std::abs(int{a.Pixels()[i]} - int{b.Pixels()[i]});
  return sum / static_cast<double>(a.Pixels().size());
}

}  // namespace korva::test
