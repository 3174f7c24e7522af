#pragma once
// One laid-out page as SVG: only our own elements, every text and attribute escaped, pictures
// as data URLs of PNG, JPEG, GIF or BMP (anything else as its box), nothing from outside.
#include <string>

#include "layout.hpp"

namespace norvane::engines::hwp {

std::string render_page_svg(const Document& doc, const PageLayout& page);
std::string base64(ByteView data);

}  // namespace norvane::engines::hwp
