// Native side of the HWP benchmark: writes the 300-page daily-report book, and times opening,
// laying out and reading every paragraph through the same C interface the page uses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "hwp/capi.hpp"
#include "hwp/fixtures.hpp"

using namespace norvane::engines::hwp;

namespace {

// Keeps the first paragraph of the report once and repeats the others for each page, followed by
// 28 numbered lines of text.
Document book(int pages) {
  Document doc = fixtures::daily_report();
  Section& s = doc.sections[0];
  // Copied before the resize below, which destroys these paragraphs in the section.
  const std::vector<Para> page(s.paras.begin() + 1, s.paras.end());
  s.paras.resize(1);
  for (int p = 0; p < pages; ++p) {
    for (std::size_t i = 0; i < page.size(); ++i) {
      Para para = page[i];
      // The break sits on the first paragraph of each page but the first, so 300 pages carry 299
      // breaks.
      para.page_break = i == 0 && p > 0;
      s.paras.push_back(para);
    }
    for (int line = 0; line < 28; ++line)
      s.paras.push_back(fixtures::text_para(u"타설 구간 " + utf8_to_utf16(std::to_string(line)) +
                                            u": 거푸집 점검 완료, 양생 상태 양호."));
  }
  return doc;
}

// Open, lay out every page, read every body paragraph; the characters read.
long long open_and_read(const Bytes& file) {
  const int doc = nv_hwp_open(file.data(), file.size());
  long long chars = 0;
  const int pages = nv_hwp_page_count(doc);
  // Counts the layout calls that return zero, so the calls have a visible effect on the result.
  for (int page = 0; page < pages; ++page) chars += nv_hwp_page_layout(doc, page) ? 0 : 1;
  // In batches, as the page reads them.
  constexpr int kPerRead = 256;
  // A batch shorter than 256 ends the loop: 600 paragraphs are read as 256, 256 and 88. An exact
  // multiple needs one more, empty read.
  for (std::int32_t para = 0;; para += kPerRead) {
    const std::int32_t path[] = {0, para};
    const int read = nv_hwp_para_texts(doc, path, 2, kPerRead, 8000);
    // Four bytes per paragraph read come before the text, so after a full batch the text starts at
    // byte 1024. The view points into the shared output and is used before the next call.
    const std::string_view utf8(reinterpret_cast<const char*>(nv_output_ptr()) + read * 4,
                                nv_output_len() - static_cast<std::size_t>(std::max(read, 0)) * 4);
    chars += static_cast<long long>(utf8_to_utf16(utf8).size());
    if (read < kPerRead) break;
  }
  nv_hwp_close(doc);
  return chars + pages;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write") {
    const Bytes file = write_hwp(book(300), true);
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return 0;
  }
  if (argc != 3 || std::string(argv[1]) != "--time") {
    std::fprintf(stderr, "usage: hwp_bench --write FILE | --time FILE\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  // The file is loaded before the clock starts, so disk access is not measured.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double best = 1e30;
  long long result = 0;
  for (int round = 0; round < 15; ++round) {
    const auto start = std::chrono::steady_clock::now();
    result = open_and_read(file);
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  // Opened once more outside the timing, only to report the page count.
  const int doc = nv_hwp_open(file.data(), file.size());
  const int pages = nv_hwp_page_count(doc);
  nv_hwp_close(doc);
  std::printf("{\"ms\":%.3f,\"result\":%lld,\"pages\":%d}\n", best, result, pages);
  return 0;
}
