#pragma once
// Keys written on drawings ("도면명", "DWG. NO", "피복"), found in OCR lines whatever spaces the
// reader put between syllables.
#include <span>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::ax {

using Keys = std::span<const std::string_view>;
inline constexpr std::string_view kTitleKeys[] = {"도면명", "DWG.TITLE", "DWGTITLE", "DRAWINGTITLE", "TITLE"};
inline constexpr std::string_view kNumberKeys[] = {"도면번호", "DWG.NO", "DWGNO", "DRAWINGNO", "SHEETNO"};

std::string upper_ascii(std::string_view text);

// The text after the first key found (spaces ignored, ASCII case ignored), without the
// separating colon; nullopt when no key is on the line.
std::optional<std::string> text_after(std::string_view line, Keys keys);

bool has_key(std::string_view line, Keys keys);

// "1 층 평면도" → "1층 평면도", "지하 2 층" → "지하2층": the reader's spaces inside floor words.
std::string rejoin_floor_words(const std::string& text);

}  // namespace norvane::server::ax
