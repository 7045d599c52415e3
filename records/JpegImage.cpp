#include "records/JpegImage.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "common/Exceptions.h"

namespace korva {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return. We jump
// back to the guard below instead of letting the default handler exit the process.
// Nothing between the guard's setjmp and the jump owns a C++ object with a
// destructor, so the jump skips no cleanup.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (extraneous bytes, a stream cut short inside the image data) still give
// a usable picture; they are not printed to the workstation's console.
extern "C" void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.message[0] = '\0';
}

// Runs one libjpeg step; false when libjpeg raised a fatal error (reason in err).
// The step is a plain function over plain data, so a jump out of it is safe.
bool Guarded(ErrorManager& err, void (*step)(void*), void* context) {
  if (setjmp(err.jump) != 0) return false;
  step(context);
  return true;
}

struct DecodeJob {
  jpeg_decompress_struct* cinfo;
  const unsigned char* data;
  unsigned long size;
  unsigned char* out;  // output_height rows of output_width * output_components
  size_t stride;
};

void StartDecode(void* p) {
  auto* job = static_cast<DecodeJob*>(p);
  jpeg_create_decompress(job->cinfo);
  jpeg_mem_src(job->cinfo, job->data, job->size);
  jpeg_read_header(job->cinfo, TRUE);
}

void CalcDimensions(void* p) { jpeg_calc_output_dimensions(static_cast<DecodeJob*>(p)->cinfo); }

void ReadScanlines(void* p) {
  auto* job = static_cast<DecodeJob*>(p);
  jpeg_decompress_struct* c = job->cinfo;
  jpeg_start_decompress(c);
  while (c->output_scanline < c->output_height) {
    JSAMPROW row = job->out + static_cast<size_t>(c->output_scanline) * job->stride;
    jpeg_read_scanlines(c, &row, 1);
  }
  jpeg_finish_decompress(c);
}

struct EncodeJob {
  jpeg_compress_struct* cinfo;
  const unsigned char* pixels;
  int width, height, quality;
  unsigned char** out;
  unsigned long* outSize;
};

void Encode(void* p) {
  auto* job = static_cast<EncodeJob*>(p);
  jpeg_compress_struct* c = job->cinfo;
  jpeg_create_compress(c);
  jpeg_mem_dest(c, job->out, job->outSize);
  c->image_width = static_cast<JDIMENSION>(job->width);
  c->image_height = static_cast<JDIMENSION>(job->height);
  c->input_components = 3;
  c->in_color_space = JCS_RGB;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, job->quality, TRUE);
  jpeg_start_compress(c, TRUE);
  const size_t stride = static_cast<size_t>(job->width) * 3;
  while (c->next_scanline < c->image_height) {
    // libjpeg's row type is not const; it only reads the rows.
    JSAMPROW row = const_cast<unsigned char*>(job->pixels) + c->next_scanline * stride;
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
}

[[noreturn]] void Fail(const char* action, const ErrorManager& err) {
  throw Exception(std::string(action) + err.message);
}

}  // namespace

TJpegImage::TJpegImage(int width, int height, std::vector<unsigned char> rgb) {
  if (width <= 0 || height <= 0)
    throw Exception("JPEG 图像尺寸无效：" + std::to_string(width) + "x" + std::to_string(height));
  if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    throw Exception("JPEG 图像像素数据长度与尺寸不符");
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgb);
}

unsigned TJpegImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw Exception("像素坐标超出图像范围");
  const unsigned char* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 3];
  return (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | unsigned{p[2]};
}

void TJpegImage::SetQuality(int quality) {
  quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  if (quality != quality_) encoded_.clear();
  quality_ = quality;
}

void TJpegImage::Clear() {
  width_ = height_ = 0;
  pixels_.clear();
  encoded_.clear();
}

namespace {

// The libjpeg scale n/8 for showing a w x h picture in a box: the smallest n whose
// picture still covers the part of the box the picture fills.
int ScaleEighths(long long w, long long h, int boxWidth, int boxHeight) {
  if (boxWidth <= 0 || boxHeight <= 0 || w <= 0 || h <= 0) return 8;
  // The picture fills the box along the side that limits it: n/8 >= box/side there.
  const double shown = std::min(static_cast<double>(boxWidth) / static_cast<double>(w),
                                static_cast<double>(boxHeight) / static_cast<double>(h));
  for (int n = 1; n < 8; ++n)
    if (n >= shown * 8) return n;
  return 8;
}

void CheckPixels(long long w, long long h) {
  if (w <= 0 || h <= 0 || w * h > TJpegImage::kMaxPixels)
    throw Exception("JPEG 图像过大：" + std::to_string(w) + "x" + std::to_string(h));
}

}  // namespace

TJpegImage::Info TJpegImage::ReadInfo(std::span<const unsigned char> data) {
  if (data.empty()) throw Exception("JPEG 数据为空");
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  struct Destroy {
    jpeg_decompress_struct* c;
    ~Destroy() { jpeg_destroy_decompress(c); }
  } destroy{&cinfo};
  DecodeJob job{&cinfo, data.data(), static_cast<unsigned long>(data.size()), nullptr, 0};
  if (!Guarded(err, StartDecode, &job)) Fail("JPEG 解码失败：", err);
  CheckPixels(cinfo.image_width, cinfo.image_height);
  return Info{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
}

void TJpegImage::LoadFromBytes(std::span<const unsigned char> data) { LoadFromBytes(data, 0, 0); }

void TJpegImage::LoadFromBytes(std::span<const unsigned char> data, int boxWidth, int boxHeight) {
  Clear();
  if (data.empty()) return;

  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  struct Destroy {
    jpeg_decompress_struct* c;
    ~Destroy() { jpeg_destroy_decompress(c); }  // safe on a struct never created
  } destroy{&cinfo};

  DecodeJob job{&cinfo, data.data(), static_cast<unsigned long>(data.size()), nullptr, 0};
  if (!Guarded(err, StartDecode, &job)) Fail("JPEG 解码失败：", err);
  CheckPixels(cinfo.image_width, cinfo.image_height);
  const int eighths = ScaleEighths(cinfo.image_width, cinfo.image_height, boxWidth, boxHeight);
  cinfo.scale_num = static_cast<unsigned>(eighths);
  cinfo.scale_denom = 8;

  // Photos are YCbCr or grey, which libjpeg turns into RGB; CMYK (as some scanners
  // write it) comes out as CMYK and is converted below.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (!Guarded(err, CalcDimensions, &job)) Fail("JPEG 解码失败：", err);
  const long long w = cinfo.output_width, h = cinfo.output_height;
  CheckPixels(w, h);

  const int components = cmyk ? 4 : 3;
  std::vector<unsigned char> raw(static_cast<size_t>(w * h * components));
  job.out = raw.data();
  job.stride = static_cast<size_t>(w) * components;
  if (!Guarded(err, ReadScanlines, &job)) Fail("JPEG 解码失败：", err);

  if (cmyk) {
    // Adobe writes CMYK inverted; the marker tells which way round the stream is.
    const bool inverted = cinfo.saw_Adobe_marker;
    std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
    for (size_t i = 0, n = static_cast<size_t>(w * h); i < n; ++i) {
      unsigned c = raw[i * 4], m = raw[i * 4 + 1], y = raw[i * 4 + 2], k = raw[i * 4 + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      rgb[i * 3] = static_cast<unsigned char>(c * k / 255);
      rgb[i * 3 + 1] = static_cast<unsigned char>(m * k / 255);
      rgb[i * 3 + 2] = static_cast<unsigned char>(y * k / 255);
    }
    raw = std::move(rgb);
  }

  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  pixels_ = std::move(raw);
  if (eighths == 8) encoded_.assign(data.begin(), data.end());
}

void TJpegImage::LoadFromStream(std::istream& stream) {
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                   std::istreambuf_iterator<char>());
  if (stream.bad()) throw Exception("JPEG 数据流无法读取");
  LoadFromBytes(bytes);
}

std::vector<unsigned char> TJpegImage::SaveToBytes() const {
  if (IsEmpty()) return {};
  if (!encoded_.empty()) return encoded_;

  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  unsigned char* out = nullptr;  // malloc'ed by libjpeg's memory destination
  unsigned long outSize = 0;
  struct Release {
    jpeg_compress_struct* c;
    unsigned char** out;
    ~Release() {
      jpeg_destroy_compress(c);
      std::free(*out);
    }
  } release{&cinfo, &out};

  EncodeJob job{&cinfo, pixels_.data(), width_, height_, quality_, &out, &outSize};
  if (!Guarded(err, Encode, &job)) Fail("JPEG 编码失败：", err);
  return std::vector<unsigned char>(out, out + outSize);
}

void TJpegImage::SaveToStream(std::ostream& stream) const {
  const std::vector<unsigned char> bytes = SaveToBytes();
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw Exception("JPEG 数据无法写入数据流");
}

}  // namespace korva
