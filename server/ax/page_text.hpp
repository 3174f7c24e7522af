#pragma once
// The text of a plan: its text-sized marks read as words (title block first, upscaled), the
// words joined into lines.
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ax/ocr.hpp"
#include "ax/text_keys.hpp"
#include "ax/vision.hpp"

namespace norvane::server::ax {

struct TextLine {
  std::string text;
  cv::Rect box;
};

struct PageText {
  std::vector<Word> words;
  std::vector<TextLine> lines;
  // The part of the page (its pixels) whose title block text is too small here to read: the
  // client is asked to send it as a crop.
  std::optional<cv::Rect> crop_wanted;
};

// The title block as the client rendered it from its own page at about kTitleCropDpi, and the
// part of the page it shows (fractions 0..1 of the page).
struct TitleBlockCrop {
  cv::Mat gray;
  cv::Rect2d region;
};

inline constexpr int kTitleCropDpi = 300;
// Title lines lower than this in the page image are asked for as a crop: enlarging them more
// than twice guesses at strokes a 300 dpi rendering would show.
inline constexpr double kCropBelowLinePx = 16;

enum class TextDepth {
  none,         // geometry only
  title_block,  // the title block only
  horizontal,   // every horizontal word
  full,         // also the words written upwards (vertical dimensions)
};

// The title block's ruled cells, or without them the bottom-right corner where title blocks sit.
cv::Rect title_block_area(const PlanGeometry& plan);

// With a crop, the title block's words are read from it, in page pixels.
PageText read_page_text(OcrEngine& engine, const cv::Mat& gray, const PlanGeometry& plan, TextDepth depth,
                        const Deadline& deadline, const TitleBlockCrop* crop = nullptr, Script script = Script::korean);

// Words whose boxes follow each other on one row, joined with spaces.
std::vector<TextLine> join_lines(const std::vector<Word>& words);

bool same_row(const TextLine& a, const TextLine& b);

// The nearest line to the right of line on its row (the value beside a label in its own cell).
const TextLine* line_after(const std::vector<TextLine>& lines, const TextLine& line);

// A title-block field: the text after its key on the key's line ("도면명: 1층 평면도"), or the
// line beside the key in a cell of its own ("도면번호" | "A-101"); nullopt when neither is read.
std::optional<std::string> title_field(const PageText& text, Keys keys);

}  // namespace norvane::server::ax
