#pragma once
// AI request bodies as they arrive: the Base64 of image fields (names ending in "Base64") is
// decoded while reading, so a body's images are held once, as bytes, never also as text.
// What remains is ordinary JSON in which each decoded field holds a marker; attach_images
// puts the bytes back in their place as binary values.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::server::ax {

class Base64FieldStream {
 public:
  void feed(std::string_view chunk);
  // The JSON text without the decoded images (a body cut off inside one is not JSON).
  const std::string& json_text() const { return text_; }
  std::vector<std::vector<std::uint8_t>>& images() { return images_; }

 private:
  void outside(char c);
  void in_string(char c);
  void in_image(char c);
  std::size_t whole_quads(std::string_view chunk, std::size_t at);
  void give_up_image(char c);

  enum class State { outside, string, image } state_ = State::outside;
  bool escaped_ = false;
  std::string text_;
  // The object key a value follows, while it may still be one.
  std::string last_string_;
  bool last_is_key_candidate_ = false;
  std::optional<std::string> value_key_;
  // The image being decoded: its bytes, the digits of its unfinished quad and the raw
  // characters since its last full quad (kept to give the text back if it is no Base64).
  std::vector<std::uint8_t> bytes_;
  int quad_[4] = {};
  int digits_ = 0;
  int padding_ = 0;
  std::string tail_;
  std::vector<std::vector<std::uint8_t>> images_;
};

// Replaces each marker of an image field with its bytes (moved out of images).
void attach_images(nlohmann::json& body, std::vector<std::vector<std::uint8_t>>& images);

}  // namespace norvane::server::ax
