#pragma once
// Korean and English text on a page, read with one tesseract engine per worker thread.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace norvane::server::ax {

struct Word {
  std::string text;
  cv::Rect box;  // in page pixels
  float confidence;
  bool vertical = false;  // read from the page turned a quarter
};

struct Deadline {
  std::chrono::steady_clock::time_point at;
  const std::atomic<bool>* cancelled = nullptr;  // set when the server stops
  bool passed() const {
    return (cancelled && cancelled->load()) || std::chrono::steady_clock::now() >= at;
  }
  int remaining_ms() const;
};

// The time budget of a request ran out.
struct BudgetExceeded : std::runtime_error {
  BudgetExceeded() : std::runtime_error("time budget exceeded") {}
};

// The OCR library's OpenMP runtime reads OMP_THREAD_LIMIT once, as it loads before main, and
// otherwise runs each text line on ten threads beside a pool that already has a worker per
// core. So the server starts itself again with the limit set; this returns only when the
// limit was already set (by us or by the operator) or the restart failed.
void restart_with_one_ocr_thread(char** argv);

// Whether folder holds the Korean and English data this proxy reads with.
bool tessdata_ready(const std::filesystem::path& folder);

// Which models read: Korean with English, as drawings mix them, or English alone, which reads
// "2F PLAN" where the Korean model sees "가 PLAN".
enum class Script { korean, latin };

class OcrEngine {
 public:
  explicit OcrEngine(std::filesystem::path tessdata);
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // Loads the Korean and English models unless loaded; the first read does it otherwise.
  void load();

  // Words of a grey image (dark text on white) found anywhere in it; boxes in its pixels.
  std::vector<Word> read(const cv::Mat& gray, const Deadline& deadline, Script script = Script::korean);

 private:
  tesseract::TessBaseAPI& api_for(Script script);
  std::filesystem::path tessdata_;
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::unique_ptr<tesseract::TessBaseAPI> latin_;  // loaded only when asked for
};

}  // namespace norvane::server::ax
