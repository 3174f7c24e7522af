#include "ax/image_input.hpp"

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace norvane::server::ax {

namespace {

// Base64 digit values by character; the rest are refused, skipped or padding.
constexpr signed char kNotBase64 = -1, kSpace = kBase64Space, kPadding = kBase64Padding;
constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> values{};
  values.fill(kNotBase64);
  constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(digits[i])] = static_cast<signed char>(i);
  for (char c : {' ', '\n', '\r', '\t'}) values[static_cast<unsigned char>(c)] = kSpace;
  values['='] = kPadding;
  return values;
}();

unsigned byte_at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

unsigned big_endian(std::string_view bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | byte_at(bytes, at + static_cast<std::size_t>(i));
  return value;
}

std::optional<ImageHeader> png_header(std::string_view bytes) {
  static constexpr unsigned char magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), magic, 8) != 0) return std::nullopt;
  if (bytes.substr(12, 4) != "IHDR") return std::nullopt;
  auto width = big_endian(bytes, 16, 4), height = big_endian(bytes, 20, 4);
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
  return ImageHeader{ImageFormat::png, static_cast<int>(width), static_cast<int>(height)};
}

bool is_start_of_frame(unsigned marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<ImageHeader> jpeg_header(std::string_view bytes) {
  if (bytes.size() < 4 || byte_at(bytes, 0) != 0xff || byte_at(bytes, 1) != 0xd8 || byte_at(bytes, 2) != 0xff)
    return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (byte_at(bytes, at) != 0xff) return std::nullopt;
    while (at < bytes.size() && byte_at(bytes, at) == 0xff) ++at;
    if (at + 3 > bytes.size()) return std::nullopt;
    unsigned marker = byte_at(bytes, at++);
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // no length
    if (marker == 0xd9 || marker == 0xda) return std::nullopt;           // data before any frame
    unsigned length = big_endian(bytes, at, 2);
    if (length < 2) return std::nullopt;
    if (is_start_of_frame(marker)) {
      if (at + 7 > bytes.size()) return std::nullopt;
      auto height = big_endian(bytes, at + 3, 2), width = big_endian(bytes, at + 5, 2);
      if (width == 0 || height == 0) return std::nullopt;
      return ImageHeader{ImageFormat::jpeg, static_cast<int>(width), static_cast<int>(height)};
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<ImageHeader> webp_header(std::string_view bytes) {
  if (bytes.size() < 16 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP") return std::nullopt;
  int width = 0, height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height))
    return std::nullopt;
  return ImageHeader{ImageFormat::webp, width, height};
}

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpeg_failed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

// The grey of a file whose first component is stored at full size and in one scan is the same
// whether decoded whole or in part: no upsampling or smoothing reaches across blocks.
bool decodes_in_part(const jpeg_decompress_struct& info) {
  const auto& grey = info.comp_info[0];
  return !info.progressive_mode && grey.h_samp_factor == info.max_h_samp_factor && grey.v_samp_factor == info.max_v_samp_factor;
}

// Decodes the pixels of part (the whole image when it is empty) into out, which then starts at
// part's corner. Rows and columns outside part are not worked out where the file allows, but
// every row is still read through, so damage anywhere is found as in a whole decode. whole is
// the size the file decodes to.
// No C++ object with a destructor may be created between setjmp and the last libjpeg call.
bool decode_jpeg(std::string_view bytes, cv::Rect part, cv::Mat& out, cv::Size& whole) {
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_failed;
  failure.manager.output_message = jpeg_quiet;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  whole = {static_cast<int>(info.output_width), static_cast<int>(info.output_height)};
  part &= cv::Rect({0, 0}, whole);
  if (part.empty() || !decodes_in_part(info)) part = cv::Rect({0, 0}, whole);
  // Columns are cut at block edges: left is where the decoded row starts.
  JDIMENSION left = static_cast<JDIMENSION>(part.x), width = static_cast<JDIMENSION>(part.width);
  if (part.width < whole.width) jpeg_crop_scanline(&info, &left, &width);
  // One row more, to read the file's last row into: skipping to the end would stop reading the
  // file and miss a truncation past the part.
  out.create(part.height + 1, static_cast<int>(width), CV_8UC1);
  if (part.y > 0) jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(part.y));
  while (static_cast<int>(info.output_scanline) < part.y + part.height) {
    JSAMPROW row = out.ptr(static_cast<int>(info.output_scanline) - part.y);
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (info.output_scanline + 1 < info.output_height) jpeg_skip_scanlines(&info, info.output_height - info.output_scanline - 1);
  if (info.output_scanline < info.output_height) {
    JSAMPROW row = out.ptr(part.height);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // A truncated file decodes with a warning and grey rows: it is refused, not half read.
  bool clean = failure.manager.num_warnings == 0;
  jpeg_destroy_decompress(&info);
  out = out(cv::Rect(part.x - static_cast<int>(left), 0, part.width, part.height));
  return clean;
}

bool decode_png(std::string_view bytes, cv::Mat& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_GRAY;
  out.create(static_cast<int>(image.height), static_cast<int>(image.width), CV_8UC1);
  png_color white{255, 255, 255};
  bool ok = png_image_finish_read(&image, &white, out.data, static_cast<png_int_32>(out.step), nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool decode_webp(std::string_view bytes, cv::Mat& out) {
  int width = 0, height = 0;
  std::uint8_t* rgba = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height);
  if (!rgba) return false;
  out.create(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    auto* row = out.ptr(y);
    for (int x = 0; x < width; ++x, p += 4) {
      double grey = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      double alpha = p[3] / 255.0;
      row[x] = static_cast<std::uint8_t>(grey * alpha + 255.0 * (1 - alpha) + 0.5);
    }
  }
  WebPFree(rgba);
  return true;
}

}  // namespace

int base64_value(unsigned char c) { return kBase64Values[c]; }

std::optional<std::string> decode_base64(std::string_view text) {
  // Written through a pointer into room for every digit: images are hundreds of KB of text.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  char* at = out.data();
  unsigned buffer = 0;
  int bits = 0;
  bool padded = false;
  for (unsigned char c : text) {
    const int value = kBase64Values[c];
    if (value == kSpace) continue;
    if (value == kPadding) {
      padded = true;
      continue;
    }
    if (value < 0 || padded) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *at++ = static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  if (bits >= 6) return std::nullopt;  // a lone sixth of a byte
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

std::optional<ImageHeader> read_image_header(std::string_view bytes) {
  if (auto png = png_header(bytes)) return png;
  if (auto jpeg = jpeg_header(bytes)) return jpeg;
  return webp_header(bytes);
}

bool within_image_limits(const ImageHeader& header) {
  return header.width <= kMaxImageSide && header.height <= kMaxImageSide &&
         static_cast<long long>(header.width) * header.height <= kMaxImagePixels;
}

cv::Mat decode_gray(std::string_view bytes, const ImageHeader& header, const cv::Rect& part) {
  cv::Mat out;
  cv::Size whole;
  bool ok = false;
  switch (header.format) {
    case ImageFormat::jpeg: ok = decode_jpeg(bytes, part, out, whole); break;
    case ImageFormat::png: ok = decode_png(bytes, out); break;
    case ImageFormat::webp: ok = decode_webp(bytes, out); break;
  }
  if (header.format != ImageFormat::jpeg) whole = out.size();
  // A decoder that disagrees with the header it was admitted by is not trusted either.
  if (!ok || whole != cv::Size(header.width, header.height)) return {};
  cv::Rect wanted = part & cv::Rect({0, 0}, whole);
  if (wanted.empty()) return out;
  return out.size() == wanted.size() ? out : out(wanted);
}

}  // namespace norvane::server::ax
