#include "svg.hpp"

#include <cstdio>
#include <cstring>

namespace norvane::engines::hwp {

namespace {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string color(std::uint32_t bgr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF,
                (bgr >> 16) & 0xFF);
  return buf;
}

const char* image_mime(const Bytes& data) {
  auto starts = [&](const char* magic, std::size_t n) {
    return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
  };
  if (starts("\x89PNG", 4)) return "image/png";
  if (starts("\xFF\xD8\xFF", 3)) return "image/jpeg";
  if (starts("GIF8", 4)) return "image/gif";
  if (starts("BM", 2)) return "image/bmp";
  return nullptr;
}

void line(std::string& out, double x1, double y1, double x2, double y2, std::uint32_t stroke) {
  out += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" stroke=\"" + color(stroke) + "\" stroke-width=\"0.5\"/>";
}

}  // namespace

std::string base64(ByteView data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{data[i]} << 16) |
                            (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                            (i + 2 < data.size() ? data[i + 2] : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string render_page_svg(const Document& doc, const PageLayout& page) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(page.width) +
                    "\" height=\"" + num(page.height) + "\" viewBox=\"0 0 " + num(page.width) +
                    " " + num(page.height) + "\">";
  out += "<rect x=\"0\" y=\"0\" width=\"" + num(page.width) + "\" height=\"" + num(page.height) +
         "\" fill=\"#ffffff\"/>";
  for (const TableBox& t : page.tables)
    for (const CellBox& c : t.cells) {
      if (c.border_fill == 0 || c.border_fill > doc.border_fills.size()) continue;
      const BorderFill& f = doc.border_fills[c.border_fill - 1];
      if (f.line[0]) line(out, c.x, c.y, c.x, c.y + c.h, f.color);
      if (f.line[1]) line(out, c.x + c.w, c.y, c.x + c.w, c.y + c.h, f.color);
      if (f.line[2]) line(out, c.x, c.y, c.x + c.w, c.y, f.color);
      if (f.line[3]) line(out, c.x, c.y + c.h, c.x + c.w, c.y + c.h, f.color);
    }
  for (const ImageBox& img : page.images) {
    const std::string box = "x=\"" + num(img.x) + "\" y=\"" + num(img.y) + "\" width=\"" +
                            num(img.w) + "\" height=\"" + num(img.h) + "\"";
    const BinItem* bin =
        img.bin_id >= 1 && img.bin_id <= doc.bins.size() ? &doc.bins[img.bin_id - 1] : nullptr;
    const char* mime = bin ? image_mime(bin->data) : nullptr;
    if (mime) {
      out += "<image " + box + " preserveAspectRatio=\"none\" href=\"data:" + mime + ";base64," +
             base64(bin->data) + "\"/>";
    } else {
      out += "<rect " + box + " fill=\"none\" stroke=\"#999999\" stroke-dasharray=\"4 2\"/>";
    }
  }
  for (const TextRun& r : page.runs) {
    const CharShape& s = doc.char_shapes[r.shape < doc.char_shapes.size() ? r.shape : 0];
    out += "<text x=\"" + num(r.x) + "\" y=\"" + num(r.baseline) + "\" font-size=\"" +
           num(s.height / kUnitsPerPixel) + "\" font-family=\"";
    if (s.face < doc.fonts.size()) {
      append_escaped(out, utf16_to_utf8(doc.fonts[s.face]), true);
      out += ", ";
    }
    out += "NanumGothic, sans-serif\" fill=\"" + color(s.color) + "\"";
    if (s.bold) out += " font-weight=\"bold\"";
    if (s.italic) out += " font-style=\"italic\"";
    out += " xml:space=\"preserve\">";
    append_escaped(out, utf16_to_utf8(r.text), true);
    out += "</text>";
  }
  out += "</svg>";
  return out;
}

}  // namespace norvane::engines::hwp
