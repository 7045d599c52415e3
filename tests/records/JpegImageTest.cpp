// The JPEG image unit: encoding, decoding, the empty state and data that is not a
// valid JPEG.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ImageSamples.h"
#include "common/Exceptions.h"
#include "records/JpegImage.h"

namespace korva {
namespace {

using test::Gradient;
using test::MeanDifference;

// Round trip through bytes. The encoder writes a JFIF stream: the SOI marker at offsets 0–1, the
// APP0 marker at 2–3, its length at 4–5 and the identifier at 6–9. Decoding restores the exact
// size with 3 bytes per pixel. The pixels are compared by a mean difference below 4, not by
// equality, because the compression loses detail.
TEST(JpegImageTest, RoundTripKeepsSizeAndNearlyThePixels) {
  const TJpegImage original = Gradient(64, 48);
  const std::vector<unsigned char> bytes = original.SaveToBytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);  // SOI
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");

  TJpegImage decoded;
  decoded.LoadFromBytes(bytes);
  EXPECT_FALSE(decoded.IsEmpty());
  EXPECT_EQ(decoded.Width(), 64);
  EXPECT_EQ(decoded.Height(), 48);
  EXPECT_EQ(decoded.Pixels().size(), 64u * 48u * 3u);
  EXPECT_LT(MeanDifference(original, decoded), 4.0);
}

TEST(JpegImageTest, StreamsCarryTheSameBytes) {
  const TJpegImage original = Gradient(16, 16);
  std::stringstream stream;
  original.SaveToStream(stream);
  EXPECT_EQ(stream.str().size(), original.SaveToBytes().size());

  // Rewinds the read position before decoding, so the load starts at the first byte written,
  // wherever the position stood.
  stream.seekg(0);
  TJpegImage decoded;
  decoded.LoadFromStream(stream);
  EXPECT_EQ(decoded.Width(), 16);
  EXPECT_LT(MeanDifference(original, decoded), 4.0);
}

// A decoded image keeps the bytes it came from, and saving it unchanged returns them as they are,
// with no second compression. SetQuality ends this, so the next save encodes afresh at quality 20.
// That gives different bytes, which still decode to the same size.
TEST(JpegImageTest, DecodedImageEncodesToItsOwnBytesUntilTheQualityChanges) {
  const std::vector<unsigned char> first = Gradient(32, 32).SaveToBytes();
  TJpegImage decoded;
  decoded.LoadFromBytes(first);
  EXPECT_EQ(decoded.SaveToBytes(), first);  // a copied photo loses nothing

  decoded.SetQuality(20);
  const std::vector<unsigned char> again = decoded.SaveToBytes();
  EXPECT_NE(again, first);
  TJpegImage coarse;
  coarse.LoadFromBytes(again);
  EXPECT_EQ(coarse.Width(), 32);
}

// Quality is held in 1..100: 0 is raised to 1 and 250 is lowered to 100. A new image reports
// kDefaultQuality.
TEST(JpegImageTest, QualityIsClamped) {
  TJpegImage image;
  EXPECT_EQ(image.Quality(), TJpegImage::kDefaultQuality);
  image.SetQuality(0);
  EXPECT_EQ(image.Quality(), 1);
  image.SetQuality(250);
  EXPECT_EQ(image.Quality(), 100);
}

// An empty image has size 0x0 and saves to zero bytes through both the byte path and the stream
// path. Loading an empty buffer, or calling Clear(), turns a filled image back into this state
// without throwing.
TEST(JpegImageTest, EmptyImageIsAStateNotAnError) {
  TJpegImage empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Height(), 0);
  EXPECT_TRUE(empty.SaveToBytes().empty());

  std::stringstream stream;
  empty.SaveToStream(stream);
  EXPECT_TRUE(stream.str().empty());

  // Starts from a filled 8x8 image, so the test shows that loading empty input discards the
  // earlier pixels.
  TJpegImage loaded = Gradient(8, 8);
  loaded.LoadFromBytes({});
  EXPECT_TRUE(loaded.IsEmpty());
  EXPECT_TRUE(loaded.Pixels().empty());

  loaded = Gradient(8, 8);
  loaded.Clear();
  EXPECT_TRUE(loaded.IsEmpty());
  EXPECT_TRUE(loaded.SaveToBytes().empty());
}

// Pixel(x, y) reads row-major RGB at offset (y * width + x) * 3. For (1, 0) in a 2-wide image the
// offset is 3, so bytes 3..5 pack into 0x12 << 16 | 0x34 << 8 | 0x56 = 0x123456. x equal to the
// width, or a negative y, throws.
TEST(JpegImageTest, PixelsAreRowMajorRgb) {
  std::vector<unsigned char> rgb(2 * 2 * 3, 0);
  rgb[3] = 0x12;  // (1, 0)
  rgb[4] = 0x34;
  rgb[5] = 0x56;
  const TJpegImage image(2, 2, rgb);
  EXPECT_EQ(image.Pixel(1, 0), 0x123456u);
  EXPECT_EQ(image.Pixel(0, 1), 0u);
  EXPECT_THROW(image.Pixel(2, 0), Exception);
  EXPECT_THROW(image.Pixel(0, -1), Exception);
}

// Width and height must be positive, and the buffer must hold exactly width * height * 3 bytes: a
// 2x2 image needs 12, so 11 throws.
TEST(JpegImageTest, ConstructionChecksSizeAndBuffer) {
  EXPECT_THROW(TJpegImage(0, 4, {}), Exception);
  EXPECT_THROW(TJpegImage(4, -1, {}), Exception);
  EXPECT_THROW(TJpegImage(2, 2, std::vector<unsigned char>(11)), Exception);
  EXPECT_NO_THROW(TJpegImage(2, 2, std::vector<unsigned char>(12)));
}

// A JPEG whose frame header claims another size: a forged header.
std::vector<unsigned char> WithFrameSize(std::vector<unsigned char> jpeg, int width, int height) {
  // Scans from offset 2, past SOI, for the first SOF0 or SOF2 marker. The frame header after the
  // marker holds a 2-byte length and a 1-byte precision, then height and width, each big-endian,
  // at i+5..i+6 and i+7..i+8. The bound i + 8 < size keeps every write inside the buffer.
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // Splits each value into a high and a low byte: 60000 = 0xEA60 gives 0xEA then 0x60, the
      // cast keeping the low 8 bits.
      jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
      jpeg[i + 6] = static_cast<unsigned char>(height);
      jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
      jpeg[i + 8] = static_cast<unsigned char>(width);
      return jpeg;
    }
  }
  // Without a frame header the test is marked failed, but the bytes come back unchanged so the
  // caller can go on.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// One input that must not decode, together with a piece of text the resulting exception message
// must contain.
struct CorruptCase {
  const char* name;
  std::vector<unsigned char> bytes;
  const char* reason;  // part of libjpeg's or our message
};

std::vector<CorruptCase> CorruptCases() {
  // Most cases derive from a real 40x30 encoding. Its first 40 bytes stop inside the headers.
  // Dropping its first two bytes removes the SOI marker. The forged frames keep a well-formed
  // stream but claim 60000x60000 or a zero width.
  const std::vector<unsigned char> valid = Gradient(40, 30).SaveToBytes();
  const std::string text = "not a jpeg at all";
  return {
      {"Text", std::vector<unsigned char>(text.begin(), text.end()), "Not a JPEG file"},
      {"OneByte", {0xFF}, "Not a JPEG file"},
      {"OnlyTheStartMarker", {0xFF, 0xD8}, "no image"},
      {"HeaderCutShort", std::vector<unsigned char>(valid.begin(), valid.begin() + 40), "no image"},
      {"MissingStartMarker", std::vector<unsigned char>(valid.begin() + 2, valid.end()),
       "Not a JPEG file"},
      {"ForgedHugeFrame", WithFrameSize(valid, 60000, 60000), "过大"},
      {"ForgedZeroWidth", WithFrameSize(valid, 0, 30), "Empty JPEG image"},
  };
}

// Each input must throw an Exception carrying the expected reason. The image, filled beforehand
// with an 8x8 gradient, must end empty, keeping neither its old pixels nor a partial decode, and
// then saves to nothing.
TEST(JpegImageTest, InvalidDataRaisesAndLeavesAnEmptyImage) {
  for (const CorruptCase& c : CorruptCases()) {
    SCOPED_TRACE(c.name);
    TJpegImage image = Gradient(8, 8);
    try {
      image.LoadFromBytes(c.bytes);
      // Reached only when LoadFromBytes returns normally.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_TRUE(image.SaveToBytes().empty());
  }
}

// Size is judged from the header before any pixel is decoded. 4096x4096 passes and 4097x4096 is
// refused. LoadFromBytes with a 120x160 display box still refuses, so decoding at a smaller scale
// does not lift the limit.
TEST(JpegImageTest, HugePicturesAreRefusedFromTheirHeader) {
  const std::vector<unsigned char> small = Gradient(16, 16).SaveToBytes();
  const struct {
    int width, height;
    bool refused;
  } cases[] = {{8000, 8000, true}, {4097, 4096, true}, {4096, 4096, false}, {16, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<unsigned char> forged = test::WithClaimedSize(small, c.width, c.height);
    if (!c.refused) {
      // An accepted size is reported as the header claims it, even though the coded data is still
      // that of the 16x16 picture.
      const TJpegImage::Info info = TJpegImage::ReadInfo(forged);
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
      continue;
    }
    EXPECT_THROW(TJpegImage::ReadInfo(forged), Exception);
    TJpegImage image = Gradient(8, 8);
    try {
      image.LoadFromBytes(forged, 120, 160);
      ADD_FAILURE() << "decoded";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("JPEG 图像过大"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(image.IsEmpty());
  }
  // Empty bytes make ReadInfo throw, whereas LoadFromBytes turns empty input into an empty image.
  EXPECT_THROW(TJpegImage::ReadInfo({}), Exception);
}

// The scale is n/8, with n the smallest value whose output covers the box on its tighter side. For
// a 400x300 picture in a 120x160 box, the ratios are 0.3 and about 0.53. The tighter one, 0.3,
// needs n = 3, so the output is 150x113, with 300 * 3 / 8 = 112.5 rounded up. A box of 0x0, or one
// larger than the picture, keeps it at 8/8.
TEST(JpegImageTest, DecodesAtTheSizeShown) {
  const TJpegImage original = Gradient(400, 300);
  const std::vector<unsigned char> bytes = original.SaveToBytes();
  const struct {
    int boxWidth, boxHeight;
    int width, height;  // the smallest n/8 that still covers the part of the box it fills
  } cases[] = {
      {100, 100, 100, 75},  // 1/4: 100 wide fills the box's width
      {150, 150, 150, 113},  // 3/8
      {120, 160, 150, 113},  // 120 wide needs more than 1/4
      {50, 400, 50, 38},     // 1/8
      {390, 300, 400, 300},  // nearly full size: full size
      {800, 800, 400, 300},  // never above full size
      {0, 0, 400, 300},      // no box: full size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
    TJpegImage shown;
    shown.LoadFromBytes(bytes, c.boxWidth, c.boxHeight);
    EXPECT_EQ(shown.Width(), c.width);
    EXPECT_EQ(shown.Height(), c.height);
    // only a full-size picture encodes back to the bytes it came from
    EXPECT_EQ(shown.SaveToBytes() == bytes, c.width == 400);
  }
}

TEST(JpegImageTest, ImageDataCutShortStillDecodes) {
  // libjpeg only warns about a stream that ends inside the image data and fills the
  // rest; a partly transferred photo is still shown.
  const std::vector<unsigned char> valid = Gradient(64, 64).SaveToBytes();
  // Drops the last 200 bytes, the end marker among them; the size still comes from the intact
  // header.
  const std::vector<unsigned char> cut(valid.begin(), valid.end() - 200);
  TJpegImage image;
  image.LoadFromBytes(cut);
  EXPECT_EQ(image.Width(), 64);
  EXPECT_EQ(image.Height(), 64);
}

// Writes a JPEG with libjpeg directly, in a colour space our encoder never writes.
struct RawJpeg {
  // Outlives each compress object that points at it. jpeg_std_error installs libjpeg's default
  // handlers, which end the process on a fatal error instead of throwing.
  jpeg_error_mgr err;
  std::vector<unsigned char> Write(int width, int height, int components, J_COLOR_SPACE space,
                                   const std::vector<unsigned char>& samples) {
    // Compresses row by row into a buffer that jpeg_mem_dest allocates with malloc, copies it into
    // a vector and frees it. samples must hold width * height * components bytes.
    jpeg_compress_struct c;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    // Must follow in_color_space, since the defaults choose the file's colour space from it. CMYK
    // input gives a CMYK file with an Adobe marker.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row;
    while (c.next_scanline < c.image_height) {
      // Row r spans [r * width * components, (r + 1) * width * components): for an 8-wide CMYK
      // picture, row 2 is bytes 64..95. It is copied out because JSAMPROW points to writable
      // samples.
      row.assign(samples.begin() + c.next_scanline * width * components,
                 samples.begin() + (c.next_scanline + 1) * width * components);
      JSAMPROW p = row.data();
      jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
  }
};

// Single-channel and four-channel files both come out as 3-byte RGB. The tolerances of 3 and 6
// allow for the lossy coding and the colour conversion.
TEST(JpegImageTest, GreyAndCmykPhotosComeOutAsRgb) {
  RawJpeg writer;
  const std::vector<unsigned char> grey(8 * 8, 200);
  TJpegImage image;
  image.LoadFromBytes(writer.Write(8, 8, 1, JCS_GRAYSCALE, grey));
  ASSERT_EQ(image.Width(), 8);
  ASSERT_EQ(image.Pixels().size(), 8u * 8u * 3u);
  const unsigned p = image.Pixel(3, 3);
  EXPECT_NEAR(static_cast<int>(p >> 16), 200, 3);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 200, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 200, 3);

  // libjpeg marks CMYK with the Adobe marker, whose samples are stored inverted (255
  // is no ink): (255, 0, 255, 255) is full magenta ink and nothing else.
  std::vector<unsigned char> cmyk;
  for (int i = 0; i < 8 * 8; ++i) cmyk.insert(cmyk.end(), {255, 0, 255, 255});
  image.LoadFromBytes(writer.Write(8, 8, 4, JCS_CMYK, cmyk));
  ASSERT_EQ(image.Width(), 8);
  const unsigned q = image.Pixel(4, 4);
  EXPECT_NEAR(static_cast<int>(q >> 16), 255, 6);
  EXPECT_NEAR(static_cast<int>((q >> 8) & 0xFF), 0, 6);
  EXPECT_NEAR(static_cast<int>(q & 0xFF), 255, 6);
}

}  // namespace
}  // namespace korva
