// Small images for the photo tests: a colour gradient and a measure of how far a
// decoded image lies from its original.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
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

// Upper-case hex digits of `bytes`, as SQLite's hex() writes them.
inline std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// `jpeg` with the size its frame header claims changed to width x height (the
// picture data stays as it is): a forged or damaged header.
inline std::vector<unsigned char> WithClaimedSize(std::vector<unsigned char> jpeg, int width,
                                                  int height) {
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
      jpeg[i + 6] = static_cast<unsigned char>(height & 0xFF);
      jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
      jpeg[i + 8] = static_cast<unsigned char>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

}  // namespace korva::test
