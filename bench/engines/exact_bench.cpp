// Native timings of the exact engines on two rasters given as files:
//   exact_bench BEFORE.rgba AFTER.rgba WIDTH HEIGHT ROUNDS PROFILE_JSON
// Prints {"diff_ms":…, "hash_ms":…} with the best of ROUNDS runs each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exact/json.hpp"
#include "exact/raster_diff.hpp"
#include "exact/raster_hash.hpp"

using namespace norvane::engines;

namespace {

// Reads to the end of the stream in binary mode, so no byte is translated. A path that cannot be
// opened gives an empty vector.
std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the minimum because other load on the machine can only lengthen a run. With no rounds the
// starting value 1e300 comes back.
template <typename F>
double best_ms(int rounds, F&& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s BEFORE AFTER WIDTH HEIGHT ROUNDS PROFILE_JSON\n", argv[0]);
    return 2;
  }
  const auto profile = parse_json(argv[6]);
  if (!profile) {
    std::fprintf(stderr, "malformed profile\n");
    return 2;
  }
  const auto before = read_file(argv[1]);
  const auto after = read_file(argv[2]);
  const int width = std::stoi(argv[3]), height = std::stoi(argv[4]), rounds = std::stoi(argv[5]);
  // Allocated once, outside the timed lambda, so the diff is timed without this allocation. It has
  // the size of the before raster, one RGBA overlay pixel for each input pixel.
  std::vector<std::uint8_t> overlay(before.size());
  // Collects something from each diff so that its result is used. Rounds add equal amounts, so
  // dividing by the rounds gives one round's sum: 500 added pixels in 3 regions print as 503.
  std::int64_t sink = 0;
  const RegionOptions regions;
  const double diff_ms = best_ms(rounds, [&] {
    const DiffResult result =
        compute_version_diff({before.data(), before.size()}, {after.data(), after.size()}, width,
                             height, kInkThreshold, DiffColors{}, overlay.data(), &regions);
    sink += result.counts.added + static_cast<std::int64_t>(result.regions.size());
  });
  std::string hex;
  // Construction and finish are timed with the two pages, and the hash of the last round is the
  // one printed.
  const double hash_ms = best_ms(rounds, [&] {
    RasterHasher hasher(*profile);
    hasher.add_page(before.data(), before.size(), width, height);
    hasher.add_page(after.data(), after.size(), width, height);
    hex = hasher.finish();
  });
  std::printf("{\"diff_ms\":%.3f,\"hash_ms\":%.3f,\"added\":%lld,\"hash\":\"%s\"}\n", diff_ms,
              hash_ms, static_cast<long long>(sink / rounds), hex.c_str());
  return 0;
}
