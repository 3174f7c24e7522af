// The C ABI of the WebAssembly build. Strings and results go through one output
// slot that the TypeScript wrapper reads right after each call; the module is used
// from one thread only.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canonical_json.hpp"
#include "exact_diff.hpp"
#include "raster_diff.hpp"
#include "raster_hash.hpp"
#include "sha256.hpp"

// C linkage keeps the names unmangled for the wrapper, and the attributes keep functions that
// nothing in C++ calls from being dropped or hidden.
#define NV_EXPORT extern "C" __attribute__((used, visibility("default")))

using namespace norvane::engines;

namespace {

// Holds the last successful text result. A call that fails leaves the old text in place, so check
// the return value before reading it.
std::string output;
// Kept apart from the text slot, so nv_diff does not disturb a string still to be read.
std::vector<double> diff_output;
// One streamed hash at a time: a second begin discards the bytes fed so far.
std::optional<Sha256> content_hasher;
// Open hashers and difference builders by handle, so an enrichment can feed the two
// versions' raster hashes and their difference one page at a time.
std::map<int, RasterHasher> raster_hashers;
std::map<int, ExactDiffBuilder> exact_diffs;
// Shared by both maps, so a hasher and a builder do not get the same number: opening one of each
// gives 1, then 2. Counting starts at 1 and leaves 0 to mean failure.
int last_handle = 0;

// Takes temporaries or moved values; a named object would make T deduce in two ways and not
// compile.
template <typename T>
int open_handle(std::map<int, T>& open, T&& value) {
  const int handle = ++last_handle;
  open.emplace(handle, std::move(value));
  return handle;
}

// The pointer goes into the map's own node. Opening other handles does not move it, but erasing
// this one ends it.
template <typename T>
T* find_handle(std::map<int, T>& open, int handle) {
  const auto found = open.find(handle);
  return found == open.end() ? nullptr : &found->second;
}

// A view of the caller's memory, not a copy, so the buffer must stay allocated while it is in use.
std::string_view text_at(const char* data, std::size_t length) { return {data, length}; }

}  // namespace

// malloc(0) may answer null, which would look like running out of memory, so an empty request gets
// one byte.
NV_EXPORT void* nv_alloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
NV_EXPORT void nv_free(void* pointer) { std::free(pointer); }
// The address holds until a later call changes the output; ask for it again after each result
// instead of caching it.
NV_EXPORT const char* nv_output_ptr() { return output.data(); }
NV_EXPORT std::size_t nv_output_len() { return output.size(); }

// Streamed, so hashing a large file does not grow the engine's memory to its size.
NV_EXPORT void nv_sha256_begin() { content_hasher.emplace(); }

// Without a begin the bytes are ignored, and the matching end answers 0.
NV_EXPORT void nv_sha256_update(const std::uint8_t* data, std::size_t length) {
  if (content_hasher) content_hasher->update(data, length);
}

NV_EXPORT int nv_sha256_end() {
  if (!content_hasher) return 0;
  output = to_hex(content_hasher->finish());
  // Closed after one digest, so a second end answers 0 until begin is called again.
  content_hasher.reset();
  return 1;
}

NV_EXPORT int nv_canonical_json(const char* json, std::size_t length) {
  const auto value = parse_json(text_at(json, length));
  if (!value) return 0;
  output = canonical_json(*value);
  return 1;
}

NV_EXPORT int nv_summary_hash(const char* json, std::size_t length) {
  const auto value = parse_json(text_at(json, length));
  if (!value) return 0;
  output = summary_hash_exact_v1(*value);
  return 1;
}

NV_EXPORT double nv_luminance(double r, double g, double b) { return luminance(r, g, b); }

NV_EXPORT int nv_is_ink(const std::uint8_t* bytes, std::size_t length, std::size_t offset,
                        double threshold) {
  return is_ink(bytes, length, offset, threshold) ? 1 : 0;
}

// Any non-zero argument means ink. The answer is the PixelClass number, so (1, 0) gives 1,
// removed.
NV_EXPORT int nv_classify_pixel(int ink_before, int ink_after) {
  return static_cast<int>(classify_pixel(ink_before != 0, ink_after != 0));
}

// Result as doubles: counts (unchanged, removed, added, background), change ratio,
// has-bounds flag and the bounds box, region count, then 7 values per region
// (x, y, w, h, kind, added, removed).
NV_EXPORT const double* nv_diff(const std::uint8_t* before, std::size_t before_length,
                                const std::uint8_t* after, std::size_t after_length, int width,
                                int height, double threshold, const std::uint8_t* colors,
                                std::uint8_t* overlay, int want_regions, int cell_size,
                                int min_pixels, int max_regions) {
  // colors must hold 16 bytes: four RGBA entries in PixelClass order.
  DiffColors palette;
  for (int i = 0; i < 4; ++i) {
    palette.by_class[i] = {colors[4 * i], colors[4 * i + 1], colors[4 * i + 2], colors[4 * i + 3]};
  }
  const RegionOptions options{cell_size, min_pixels, max_regions};
  const DiffResult result =
      compute_version_diff({before, before_length}, {after, after_length}, width, height, threshold,
                           palette, overlay, want_regions ? &options : nullptr);
  // Without bounds the box slots are filled with zeros, so later values keep their positions; the
  // flag at index 5 tells this from a real box.
  const Box bounds = result.changed_bounds.value_or(Box{0, 0, 0, 0});
  // These 11 values form a fixed header, so region i starts at 11 + 7 × i: the second region
  // begins at index 18.
  diff_output = {static_cast<double>(result.counts.unchanged),
                 static_cast<double>(result.counts.removed),
                 static_cast<double>(result.counts.added),
                 static_cast<double>(result.counts.background),
                 result.change_ratio,
                 result.changed_bounds ? 1.0 : 0.0,
                 static_cast<double>(bounds.x),
                 static_cast<double>(bounds.y),
                 static_cast<double>(bounds.width),
                 static_cast<double>(bounds.height),
                 static_cast<double>(result.regions.size())};
  for (const Region& region : result.regions) {
    diff_output.insert(
        diff_output.end(),
        {static_cast<double>(region.bbox.x), static_cast<double>(region.bbox.y),
         static_cast<double>(region.bbox.width), static_cast<double>(region.bbox.height),
         static_cast<double>(region.kind), static_cast<double>(region.added_pixels),
         static_cast<double>(region.removed_pixels)});
  }
  // The array belongs to this module and is overwritten by the next nv_diff, so it must be copied
  // out before then and not freed.
  return diff_output.data();
}

// Begin answers a handle (0 for a malformed profile); end writes the hash to the output slot
// and closes the handle.
NV_EXPORT int nv_raster_hash_begin(const char* profile_json, std::size_t length) {
  auto profile = parse_json(text_at(profile_json, length));
  if (!profile) return 0;
  return open_handle(raster_hashers, RasterHasher(std::move(*profile)));
}

NV_EXPORT int nv_raster_hash_page(int handle, const std::uint8_t* rgba, std::size_t length,
                                  int width, int height) {
  RasterHasher* hasher = find_handle(raster_hashers, handle);
  // 0 covers both an unknown handle and a refused page. After a refusal the hasher stays open with
  // its earlier pages.
  return hasher && hasher->add_page(rgba, length, width, height) ? 1 : 0;
}

NV_EXPORT int nv_raster_hash_page_digest(int handle, const char* hex, std::size_t hex_length,
                                         std::size_t length, int width, int height) {
  RasterHasher* hasher = find_handle(raster_hashers, handle);
  return hasher && hasher->add_page_digest(text_at(hex, hex_length), length, width, height) ? 1 : 0;
}

NV_EXPORT int nv_raster_hash_end(int handle) {
  RasterHasher* hasher = find_handle(raster_hashers, handle);
  if (!hasher) return 0;
  // The hash is stored before the erase, since hasher points at the entry being destroyed.
  // Afterwards the handle is unknown and later calls with it answer 0.
  output = hasher->finish();
  raster_hashers.erase(handle);
  return 1;
}

NV_EXPORT int nv_exact_diff_begin(double threshold) {
  return open_handle(exact_diffs, ExactDiffBuilder(threshold));
}

NV_EXPORT int nv_exact_diff_page(int handle, const std::uint8_t* before, std::size_t before_length,
                                 const std::uint8_t* after, std::size_t after_length, int width,
                                 int height) {
  ExactDiffBuilder* builder = find_handle(exact_diffs, handle);
  if (!builder) return 0;
  // 1 says that the handle was found; nothing is reported about the page itself.
  builder->add_page({before, before_length}, {after, after_length}, width, height);
  return 1;
}

NV_EXPORT int nv_exact_diff_end(int handle) {
  ExactDiffBuilder* builder = find_handle(exact_diffs, handle);
  if (!builder) return 0;
  // The builder lives in the map, so its result must be turned into text before the entry is
  // erased.
  output = canonical_json(builder->finish());
  exact_diffs.erase(handle);
  return 1;
}
