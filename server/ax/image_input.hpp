#pragma once
// Page images as clients send them: Base64 JPEG, PNG or WebP, sized from the header before
// anything is decoded.
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::ax {

enum class ImageFormat { jpeg, png, webp };

struct ImageHeader {
  ImageFormat format;
  int width;
  int height;
};

inline constexpr int kMaxImageSide = 8192;
inline constexpr long long kMaxImagePixels = 40'000'000;

inline constexpr int kBase64Space = -2, kBase64Padding = -3;
// A Base64 digit's value (0 to 63), kBase64Space, kBase64Padding, or -1 for anything else.
int base64_value(unsigned char c);

// Standard Base64 (padding optional, white space ignored); nullopt on any other character.
std::optional<std::string> decode_base64(std::string_view text);

// The format by its magic bytes and the size its header declares; nullopt for anything else.
std::optional<ImageHeader> read_image_header(std::string_view bytes);

bool within_image_limits(const ImageHeader& header);

// 8-bit grey, transparent pixels on white; an empty matrix when the data is corrupt. Given a
// part, only its pixels (within the image): a JPEG's others are not worked out, but the whole
// file is still checked.
cv::Mat decode_gray(std::string_view bytes, const ImageHeader& header, const cv::Rect& part = {});

}  // namespace norvane::server::ax
