/*
 * Collects a profile and a list of page records as JSON values and hashes the tree they form.
 * Pages enter through add_page, which digests the bytes itself, or add_page_digest, which both
 * routes end in, so a page gives the same record either way. The order of the calls is the page
 * order and affects the result.
 */
#include "raster_hash.hpp"

#include <algorithm>

#include "canonical_json.hpp"
#include "sha256.hpp"

namespace norvane::engines {

RasterHasher::RasterHasher(JsonValue profile) : profile_(std::move(profile)) {
  pages_.kind = JsonValue::Kind::array;
}

namespace {

bool whole_rgba(std::size_t length, int width, int height) {
  return width >= 1 && height >= 1 &&
         length == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool lowercase_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

bool RasterHasher::add_page(const std::uint8_t* rgba, std::size_t length, int width, int height) {
  // The size is tested first, so a page with the wrong length is refused before its bytes are
  // hashed.
  return whole_rgba(length, width, height) &&
         add_page_digest(sha256_hex(rgba, length), length, width, height);
}

bool RasterHasher::add_page_digest(std::string_view rgba_sha256_hex, std::size_t length, int width,
                                   int height) {
  if (!whole_rgba(length, width, height) || !lowercase_hex_digest(rgba_sha256_hex)) return false;
  JsonValue page = JsonValue::of_object();
  // The index is the number of pages accepted so far, starting at 0; a refused page uses none.
  page.set(u"page_index", JsonValue::of_number(static_cast<double>(pages_.items.size())))
      .set(u"width", JsonValue::of_number(width))
      .set(u"height", JsonValue::of_number(height))
      .set(u"rgba_sha256", JsonValue::of_string(utf16_from_ascii(rgba_sha256_hex)));
  pages_.items.push_back(std::move(page));
  return true;
}

// Works on copies, so it leaves the hasher unchanged and can be called again.
std::string RasterHasher::finish() const {
  JsonValue root = JsonValue::of_object();
  root.set(u"namespace", JsonValue::of_string(u"norvane.raster_hash"))
      .set(u"algorithm", JsonValue::of_string(u"exact-v1"))
      .set(u"profile", profile_)
      .set(u"pages", pages_);
  return summary_hash_exact_v1(root);
}

}  // namespace norvane::engines
