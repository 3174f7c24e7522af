/*
 * Reads the words of a grey image with tesseract, within a request's time budget. OcrEngine keeps
 * up to two tesseract engines, one per Script, made when first needed and ended by its destructor.
 * read() picks one through api_for, recognises the image and turns the results into Words,
 * clearing the engine before it returns or gives up midway. The engine holds the image and results
 * meanwhile, so one OcrEngine serves one read at a time.
 */
#include "ax/ocr.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace norvane::server::ax {

void restart_with_one_ocr_thread(char** argv) {
  // The variable doubles as the mark of a restart: the new process finds it set and returns here
  // instead of executing itself again without end.
  if (std::getenv("OMP_THREAD_LIMIT") != nullptr) return;
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  ::execv("/proc/self/exe", argv);
  std::clog << "ax: could not restart with one OCR thread (" << std::strerror(errno)
            << "); text reading may oversubscribe the cores\n";
}

int Deadline::remaining_ms() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

bool tessdata_ready(const std::filesystem::path& folder) {
  std::error_code ec;
  // With an error code, a folder that cannot be read answers false instead of throwing.
  return !folder.empty() && std::filesystem::is_regular_file(folder / "kor.traineddata", ec) &&
         std::filesystem::is_regular_file(folder / "eng.traineddata", ec);
}

OcrEngine::OcrEngine(std::filesystem::path tessdata) : tessdata_(std::move(tessdata)) {}

OcrEngine::~OcrEngine() {
  if (api_) api_->End();
  if (latin_) latin_->End();
}

namespace {

std::unique_ptr<tesseract::TessBaseAPI> loaded(const std::filesystem::path& tessdata, const char* languages) {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  api->SetVariable("debug_file", "/dev/null");
  // On failure the caller's member stays null, so the next read tries to load again.
  if (api->Init(tessdata.c_str(), languages, tesseract::OEM_DEFAULT) != 0)
    throw std::runtime_error(std::string("tesseract could not load ") + languages);
  return api;
}

}  // namespace

void OcrEngine::load() {
  // Made on first use: a worker that never reads text never pays for the models.
  if (!api_) api_ = loaded(tessdata_, "kor+eng");
}

tesseract::TessBaseAPI& OcrEngine::api_for(Script script) {
  if (script == Script::latin) {
    if (!latin_) latin_ = loaded(tessdata_, "eng");
    return *latin_;
  }
  load();
  return *api_;
}

std::vector<Word> OcrEngine::read(const cv::Mat& gray, const Deadline& deadline, Script script) {
  if (deadline.passed()) throw BudgetExceeded();
  auto& api = api_for(script);
  api.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
  api.SetVariable("user_defined_dpi", "300");
  api.SetImage(gray.data, gray.cols, gray.rows, 1, static_cast<int>(gray.step));
  tesseract::ETEXT_DESC monitor;
  monitor.set_deadline_msecs(deadline.remaining_ms());
  // The callback also sees the server's stop flag, which the time limit above knows nothing of.
  monitor.cancel = [](void* self, int) { return static_cast<const Deadline*>(self)->passed(); };
  monitor.cancel_this = const_cast<Deadline*>(&deadline);
  api.Recognize(&monitor);
  // A stopped recognition may leave only part of the words, so a late result is dropped whole.
  if (deadline.passed()) {
    api.Clear();
    throw BudgetExceeded();
  }
  std::vector<Word> words;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
      // In a do-while, continue still runs the condition, so the iterator moves on.
      if (!text) continue;
      std::string value(text.get());
      value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ' ' || c == '\n'; }), value.end());
      int left, top, right, bottom;
      it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
      float confidence = it->Confidence(tesseract::RIL_WORD);
      if (!value.empty() && confidence >= 30) words.push_back({value, {left, top, right - left, bottom - top}, confidence});
    } while (it->Next(tesseract::RIL_WORD));
  }
  api.Clear();
  return words;
}

}  // namespace norvane::server::ax
