#include "raster_hash.hpp"

#include "canonical_json.hpp"
#include "sha256.hpp"

namespace norvane::engines {

RasterHasher::RasterHasher(JsonValue profile) : profile_(std::move(profile)) {
  pages_.kind = JsonValue::Kind::array;
}

bool RasterHasher::add_page(const std::uint8_t* rgba, std::size_t length, int width, int height) {
  if (width < 1 || height < 1 ||
      length != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return false;
  }
  JsonValue page = JsonValue::of_object();
  page.set(u"page_index", JsonValue::of_number(static_cast<double>(pages_.items.size())))
      .set(u"width", JsonValue::of_number(width))
      .set(u"height", JsonValue::of_number(height))
      .set(u"rgba_sha256", JsonValue::of_string(utf16_from_ascii(sha256_hex(rgba, length))));
  pages_.items.push_back(std::move(page));
  return true;
}

std::string RasterHasher::finish() const {
  JsonValue root = JsonValue::of_object();
  root.set(u"namespace", JsonValue::of_string(u"norvane.raster_hash"))
      .set(u"algorithm", JsonValue::of_string(u"exact-v1"))
      .set(u"profile", profile_)
      .set(u"pages", pages_);
  return summary_hash_exact_v1(root);
}

}  // namespace norvane::engines
