#pragma once
// The text of a plan: its text-sized marks read as words (title block first, upscaled), the
// words joined into lines.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "ax/ocr.hpp"
#include "ax/vision.hpp"

namespace norvane::server::ax {

struct TextLine {
  std::string text;
  cv::Rect box;
};

struct PageText {
  std::vector<Word> words;
  std::vector<TextLine> lines;
};

enum class TextDepth {
  none,         // geometry only
  title_block,  // the title block only
  horizontal,   // every horizontal word
  full,         // also the words written upwards (vertical dimensions)
};

// The bottom-right corner where title blocks sit.
cv::Rect title_block_area(cv::Size page);

PageText read_page_text(OcrEngine& engine, const cv::Mat& gray, const PlanGeometry& plan, TextDepth depth,
                        const Deadline& deadline);

// Words whose boxes follow each other on one row, joined with spaces.
std::vector<TextLine> join_lines(const std::vector<Word>& words);

}  // namespace norvane::server::ax
