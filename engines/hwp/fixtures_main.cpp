// Writes the test documents our writer makes (`hwp_fixtures DIR`), or checks that the
// committed ones are still what it makes (`hwp_fixtures --check DIR`).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures.hpp"

using namespace norvane::engines::hwp;

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: hwp_fixtures [--check] DIR\n");
    return 2;
  }
  const std::string dir = argv[argc - 1];
  const std::pair<const char*, Bytes> files[] = {
      {"daily_report.hwp", write_hwp(fixtures::daily_report(), true)},
      {"daily_report_plain.hwp", write_hwp(fixtures::daily_report(), false)},
      {"daily_report.hwpx", write_hwpx(fixtures::daily_report())},
      {"photo_sheet.hwp", write_hwp(fixtures::photo_sheet(), true)},
      {"photo_sheet.hwpx", write_hwpx(fixtures::photo_sheet())},
      {"assorted.hwp", write_hwp(fixtures::assorted(), true)},
      {"assorted.hwpx", write_hwpx(fixtures::assorted())},
  };
  int stale = 0;
  for (const auto& [name, bytes] : files) {
    const std::string path = dir + "/" + name;
    if (check) {
      std::ifstream in(path, std::ios::binary);
      const Bytes have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (have != bytes) {
        std::fprintf(stderr, "%s is not what the writer makes now: run hwp_fixtures %s\n",
                     path.c_str(), dir.c_str());
        ++stale;
      }
    } else {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
  }
  return stale ? 1 : 0;
}
