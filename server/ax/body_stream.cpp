/*
 * Splits a JSON body into text and image bytes in one pass. feed hands characters to the handler
 * of the current state, and whole_quads takes runs of full quads inside an image. The state lives
 * in members, so a chunk may end anywhere, even within a quad or an escape. attach_images runs on
 * the parsed text with the same image list, since the markers are indexes into it.
 */
#include "ax/body_stream.hpp"

#include "ax/image_input.hpp"

namespace norvane::server::ax {
namespace {

// A marker no client's Base64 can spell: JSON text reaches it only as an escape.
constexpr char kMarker = '\0';
constexpr std::size_t kMaxKey = 64;

bool image_field(const std::string& key) { return key.ends_with("Base64"); }

// Takes bytes in threes; one or two left over would be dropped. give_up_image can rely on it
// because bytes_ grows by three until the closing quote.
void encode_quads(std::string& out, const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(digits[(v >> shift) & 63]);
  }
}

}  // namespace

void Base64FieldStream::feed(std::string_view chunk) {
  for (std::size_t at = 0; at < chunk.size();) {
    // The fast path needs a quad boundary: when a chunk ended inside a quad, in_image completes
    // that quad first.
    if (state_ == State::image && digits_ == 0 && padding_ == 0) {
      at = whole_quads(chunk, at);
      if (at == chunk.size()) return;
    }
    const char c = chunk[at++];
    switch (state_) {
      case State::outside: outside(c); break;
      case State::string: in_string(c); break;
      case State::image: in_image(c); break;
    }
  }
}

// An image's body is unbroken quads of digits: taken four at a time, as in_image would take
// them one by one. Stops before anything else (a space, padding, the closing quote).
std::size_t Base64FieldStream::whole_quads(std::string_view chunk, std::size_t at) {
  const std::size_t start = at, room = bytes_.size();
  // Sized for the most the rest can yield, then cut back to what was written.
  bytes_.resize(room + (chunk.size() - at) / 4 * 3);
  auto* out = bytes_.data() + room;
  auto digit = [&](std::size_t i) { return base64_value(static_cast<unsigned char>(chunk[i])); };
  for (; at + 4 <= chunk.size(); at += 4) {
    const int a = digit(at), b = digit(at + 1), c = digit(at + 2), d = digit(at + 3);
    if ((a | b | c | d) < 0) break;  // every other value is negative
    *out++ = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    *out++ = static_cast<std::uint8_t>(((b & 15) << 4) | (c >> 2));
    *out++ = static_cast<std::uint8_t>(((c & 3) << 6) | d);
  }
  bytes_.resize(static_cast<std::size_t>(out - bytes_.data()));
  // Spaces held from before the run are dropped once a quad follows; if none was taken,
  // give_up_image may still need them.
  if (at != start) tail_.clear();
  return at;
}

void Base64FieldStream::outside(char c) {
  if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
    text_.push_back(c);
    return;
  }
  if (c == '"') {
    const bool image = value_key_ && image_field(*value_key_);
    value_key_.reset();
    last_is_key_candidate_ = false;
    // The opening quote is held back here: in_image writes it with the marker, give_up_image with
    // the restored text.
    if (image) {
      state_ = State::image;
      bytes_.clear();
      digits_ = padding_ = 0;
      tail_.clear();
      return;
    }
    text_.push_back(c);
    state_ = State::string;
    last_string_.clear();
    last_is_key_candidate_ = true;
    return;
  }
  // A colon makes the string just ended the key. Any other character here clears it, so strings in
  // an array under an image key stay text.
  if (c == ':' && last_is_key_candidate_) value_key_ = last_string_;
  else value_key_.reset();
  last_is_key_candidate_ = false;
  text_.push_back(c);
}

void Base64FieldStream::in_string(char c) {
  text_.push_back(c);
  if (escaped_) {
    escaped_ = false;
  } else if (c == '\\') {
    escaped_ = true;
    last_is_key_candidate_ = false;  // an escaped key names no image field
  } else if (c == '"') {
    state_ = State::outside;
    return;
  }
  // A key of 64 characters still counts; the 65th ends its candidacy, which also bounds
  // last_string_ on long values.
  if (last_is_key_candidate_ && last_string_.size() < kMaxKey) last_string_.push_back(c);
  else last_is_key_candidate_ = false;
}

void Base64FieldStream::in_image(char c) {
  if (c == '"') {
    // An unfinished quad ends the data: one digit is a lone sixth of a byte.
    if (digits_ == 1) return give_up_image(c);
    // Two digits give one byte and three give two: TQ is 19 and 16, so 19 * 4 + 1 = 77.
    if (digits_ >= 2) bytes_.push_back(static_cast<std::uint8_t>((quad_[0] << 2) | (quad_[1] >> 4)));
    if (digits_ == 3) bytes_.push_back(static_cast<std::uint8_t>(((quad_[1] & 15) << 4) | (quad_[2] >> 2)));
    text_ += '"';
    text_ += "\\u0000";
    // Written before the push below, so the number is the position this image takes.
    text_ += std::to_string(images_.size());
    text_ += '"';
    images_.push_back(std::move(bytes_));
    bytes_ = {};
    state_ = State::outside;
    return;
  }
  const int value = base64_value(static_cast<unsigned char>(c));
  if (value == kBase64Space) {
    tail_.push_back(c);
    return;
  }
  if (value == kBase64Padding) {
    ++padding_;
    tail_.push_back(c);
    return;
  }
  if (value < 0 || padding_ > 0) return give_up_image(c);
  tail_.push_back(c);
  quad_[digits_++] = value;
  if (digits_ < 4) return;
  bytes_.push_back(static_cast<std::uint8_t>((quad_[0] << 2) | (quad_[1] >> 4)));
  bytes_.push_back(static_cast<std::uint8_t>(((quad_[1] & 15) << 4) | (quad_[2] >> 2)));
  bytes_.push_back(static_cast<std::uint8_t>(((quad_[2] & 3) << 6) | quad_[3]));
  digits_ = 0;
  tail_.clear();
}

// Not Base64 after all: the field goes on as text, for the field's own check to refuse.
void Base64FieldStream::give_up_image(char c) {
  text_.push_back('"');
  encode_quads(text_, bytes_);
  text_ += tail_;
  bytes_ = {};
  state_ = State::string;
  last_is_key_candidate_ = false;
  in_string(c);
}

void attach_images(nlohmann::json& body, std::vector<std::vector<std::uint8_t>>& images) {
  if (body.is_array()) {
    for (auto& item : body) attach_images(item, images);
    return;
  }
  if (!body.is_object()) return;
  for (auto& [key, value] : body.items()) {
    if (value.is_string() && image_field(key)) {
      const auto& text = value.get_ref<const std::string&>();
      if (text.size() < 2 || text[0] != kMarker) continue;
      std::size_t index = 0;
      for (std::size_t i = 1; i < text.size(); ++i) {
        // Testing the bound before each multiplication stops a long number before it can overflow.
        // images.size() then means no image, and the value stays as it is.
        if (text[i] < '0' || text[i] > '9' || index > images.size()) {
          index = images.size();
          break;
        }
        index = index * 10 + static_cast<std::size_t>(text[i] - '0');
      }
      // Moving empties the element but keeps the list's length, so other indexes still hold.
      if (index < images.size()) value = nlohmann::json::binary(std::move(images[index]));
    } else {
      attach_images(value, images);
    }
  }
}

}  // namespace norvane::server::ax
