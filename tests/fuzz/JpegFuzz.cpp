// libFuzzer target for decoding the examinee photos: the input is a JPEG stream
// (seeded with small RGB, greyscale, CMYK and progressive pictures), decoded whole,
// scaled for a box, and re-encoded. Anything may be refused with korva::Exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>

#include "common/Exceptions.h"
#include "records/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::span<const unsigned char> bytes(data, size);
  try {
    const korva::TJpegImage::Info info = korva::TJpegImage::ReadInfo(bytes);
    if (static_cast<long long>(info.width) * info.height > korva::TJpegImage::kMaxPixels) return 0;
    korva::TJpegImage image;
    image.LoadFromBytes(bytes);
    if (!image.IsEmpty() && (image.Width() != info.width || image.Height() != info.height)) {
      std::fprintf(stderr, "decoded size differs from the header's\n");
      std::abort();
    }
    if (!image.IsEmpty()) {
      image.SetQuality(40);  // drops the kept bytes: a real re-encoding
      korva::TJpegImage again;
      again.LoadFromBytes(image.SaveToBytes());
    }
    korva::TJpegImage boxed;
    boxed.LoadFromBytes(bytes, 17, 9);
  } catch (const korva::Exception&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "foreign exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}
