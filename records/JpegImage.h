// An RGB image that comes from or goes to a JPEG (JFIF) byte stream, coded with
// libjpeg. The image owns its pixels: row-major, three bytes (R, G, B) per pixel.
// An empty image (no pixels, 0 x 0) is an ordinary state: zero bytes decode to it
// and it encodes to zero bytes.
//
// An image decoded from bytes keeps those bytes and encodes to them unchanged, so
// copying a photo from one visit to another does not lose quality; an image made
// from pixels is encoded afresh at its quality.
//
// Data that is not a valid JPEG raises Exception with libjpeg's reason; libjpeg's
// fatal errors never end the process, and its warnings print nothing.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <span>
#include <vector>

namespace korva {

class TJpegImage {
 public:
  static constexpr int kDefaultQuality = 90;
  // Images with more pixels are refused from their header, before any decoding, so
  // a forged header of a few bytes cannot make us allocate hundreds of megabytes.
  // (A photo of an examinee is well below: 4000 x 4000 is 16 M.)
  static constexpr long long kMaxPixels = 16LL * 1024 * 1024;

  // What a JPEG stream's header says, read without decoding the picture.
  struct Info {
    int width = 0;
    int height = 0;
  };
  // The size of the picture in `data`. Raises Exception when the data is empty, not
  // a JPEG stream or larger than kMaxPixels.
  static Info ReadInfo(std::span<const unsigned char> data);

  TJpegImage() = default;
  // An image of width x height from `rgb` (width * height * 3 bytes). Raises
  // Exception when a side is not positive or the buffer has the wrong size.
  TJpegImage(int width, int height, std::vector<unsigned char> rgb);

  bool IsEmpty() const { return width_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<unsigned char>& Pixels() const { return pixels_; }
  // The RGB value of one pixel, packed as 0xRRGGBB.
  unsigned Pixel(int x, int y) const;

  // Encoder quality 1..100 (values outside are clamped). Changing it drops the
  // kept bytes, so the next encoding uses it.
  int Quality() const { return quality_; }
  void SetQuality(int quality);

  void Clear();

  // Decodes `data`; an empty span gives an empty image. On failure the image is
  // empty and Exception is raised; a picture of more than kMaxPixels is refused
  // before decoding.
  void LoadFromBytes(std::span<const unsigned char> data);
  // Decodes `data` for showing it in a box of boxWidth x boxHeight pixels (keeping
  // its proportions): at the smallest of libjpeg's scales n/8 whose picture still
  // covers the part of the box it fills, never above full size, so the caller only
  // scales down what it gets. A box side of 0 or less decodes at full size. A
  // picture decoded smaller than full size does not keep `data` (it encodes afresh).
  void LoadFromBytes(std::span<const unsigned char> data, int boxWidth, int boxHeight);
  // Decodes everything from the stream's current position to its end.
  void LoadFromStream(std::istream& stream);

  // The JPEG stream of the image; empty for an empty image.
  std::vector<unsigned char> SaveToBytes() const;
  void SaveToStream(std::ostream& stream) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int quality_ = kDefaultQuality;
  std::vector<unsigned char> pixels_;
  std::vector<unsigned char> encoded_;  // the bytes the pixels were decoded from
};

}  // namespace korva
