/*
 * Serves parsed documents to a C caller through integer handles. A handle leads to a map entry
 * holding the document, its cached page layout and its export notes. Paragraph calls turn an
 * integer path into an address, then read or change the document there. Text, JSON, SVG, file
 * bytes and error messages share one output string, so a caller copies it before the next call
 * that writes there. Edits drop the cached layout, and the next page query rebuilds it.
 */
#include "capi.hpp"

#include <cmath>
#include <map>
#include <memory>

#include "edit.hpp"
#include "json_out.hpp"
#include "svg.hpp"

using namespace norvane::engines::hwp;

namespace {

struct Open {
  Document doc;
  std::optional<DocumentLayout> layout;
  std::vector<std::string> notes;
  // Lays the document out on first use and reuses the result. The reference holds until an edit
  // resets the layout or the document is closed.
  const DocumentLayout& pages() {
    if (!layout) layout = layout_document(doc);
    return *layout;
  }
};

std::map<int, std::unique_ptr<Open>> documents;
// Starts at 1 so that 0 can mean a failed open. Numbers are not reused, so a closed handle finds
// nothing instead of a newer document.
int next_handle = 1;
std::string output;

Open* find(int doc) {
  auto it = documents.find(doc);
  return it == documents.end() ? nullptr : it->second.get();
}

// Returns 1 as the caller's success result; failing callers use put(message) - 1, which stores the
// message and gives 0.
int put(std::string text) {
  output = std::move(text);
  return 1;
}

// Takes 2 numbers plus 3 per table cell on the way. {0, 2, 0, 2, 0} gives section 0, paragraph 2
// and one step of control 0, cell 2, paragraph 0; a length of 4 fails because (4 - 2) % 3 is 2.
// Whether the place exists is left to the callers.
std::optional<ParaAddress> address(const std::int32_t* path, int length) {
  if (!path || length < 2 || (length - 2) % 3 != 0) return std::nullopt;
  // Must come before the casts below, where -1 would turn into a huge index.
  for (int i = 0; i < length; ++i)
    if (path[i] < 0) return std::nullopt;
  ParaAddress at{static_cast<std::size_t>(path[0]), static_cast<std::size_t>(path[1]), {}};
  for (int i = 2; i < length; i += 3)
    at.path.push_back({static_cast<std::size_t>(path[i]), static_cast<std::size_t>(path[i + 1]),
                       static_cast<std::size_t>(path[i + 2])});
  return at;
}

using Index = std::int64_t;

void put_box(JsonOut& j, double x, double y, double w, double h) {
  j.field("x", x).field("y", y).field("w", w).field("h", h);
}

// A body paragraph has an empty path and gets no cellPath key, so readers test for the key and not
// for an empty array.
void put_path(JsonOut& j, const CellPath& path) {
  if (path.empty()) return;
  j.key("cellPath").begin_array();
  for (const PathStep& s : path) {
    j.begin_array();
    for (std::size_t n : {s.control, s.cell, s.para}) j.value(static_cast<Index>(n));
    j.end_array();
  }
  j.end_array();
}

void put_control(JsonOut& j, std::string_view type, std::size_t sec, std::string_view para_key,
                 std::size_t para, std::size_t control) {
  j.field("type", type)
      .field("sec", static_cast<Index>(sec))
      .field(para_key, static_cast<Index>(para));
  j.field("controlIdx", static_cast<Index>(control));
}

std::string page_json(const Document& doc, const PageLayout& page, int index) {
  JsonOut j;
  j.begin_object().field("page", Index{index}).field("sec", static_cast<Index>(page.sec));
  j.field("width", page.width).field("height", page.height);
  j.key("runs").begin_array();
  for (const TextRun& r : page.runs) {
    // A run with an out-of-range shape index takes shape 0, which needs at least one shape in the
    // list.
    const CharShape& s = doc.char_shapes[r.shape < doc.char_shapes.size() ? r.shape : 0];
    j.begin_object()
        .field("secIdx", static_cast<Index>(r.sec))
        .field("paraIdx", static_cast<Index>(r.para));
    put_path(j, r.cell_path);
    put_box(j, r.x, r.y, r.w, r.h);
    j.field("baseline", r.baseline).field("text", std::u16string_view(r.text));
    j.field("fontSize", s.height / kUnitsPerPixel).field("bold", s.bold).end_object();
  }
  j.end_array().key("controls").begin_array();
  for (const TableBox& t : page.tables) {
    j.begin_object();
    put_control(j, "table", t.sec, "para", t.para, t.control);
    j.field("stableIndex", Index{t.stable_index})
        .field("rowCount", Index{t.rows})
        .field("colCount", Index{t.cols});
    put_path(j, t.cell_path);
    put_box(j, t.x, t.y, t.w, t.h);
    j.key("cells").begin_array();
    for (const CellBox& cell : t.cells) {
      j.begin_object().field("row", Index{cell.row}).field("col", Index{cell.col});
      j.field("cellIdx", static_cast<Index>(cell.index)).field("rowSpan", Index{cell.row_span});
      j.field("colSpan", Index{cell.col_span});
      put_box(j, cell.x, cell.y, cell.w, cell.h);
      j.end_object();
    }
    j.end_array().end_object();
  }
  for (const ImageBox& img : page.images) {
    j.begin_object();
    put_control(j, "image", img.sec, "parentPara", img.para, img.control);
    j.field("binId", Index{img.bin_id});
    put_path(j, img.cell_path);
    put_box(j, img.x, img.y, img.w, img.h);
    j.end_object();
  }
  j.end_array().end_object();
  return j.take();
}

// Common path of the changing calls: resolves handle and path, runs the callable on the document,
// then leaves its error text in the output.
template <class Edit>
int edit(int doc, const std::int32_t* path, int length, Edit&& apply) {
  Open* open = find(doc);
  auto at = address(path, length);
  if (!open || !at) return put("no such paragraph") - 1;
  std::string error;
  const bool ok = apply(open->doc, *at, error);
  // Dropped after a failed edit too, so page queries need not rely on the callable having changed
  // nothing before it gave up.
  open->layout.reset();
  put(error);
  return ok ? 1 : 0;
}

}  // namespace

NV_EXPORT const std::uint8_t* nv_output_ptr() {
  return reinterpret_cast<const std::uint8_t*>(output.data());
}
NV_EXPORT std::size_t nv_output_len() { return output.size(); }

NV_EXPORT int nv_hwp_open(const std::uint8_t* bytes, std::size_t length) {
  std::string error;
  auto doc = read_document(ByteView(bytes, length), error);
  if (!doc) return put(error) - 1;
  const int handle = next_handle++;
  documents[handle] = std::make_unique<Open>(Open{std::move(*doc), std::nullopt, {}});
  return handle;
}

NV_EXPORT void nv_hwp_close(int doc) { documents.erase(doc); }

// Lays the document out if no layout is cached, so the first call after opening or editing does
// the heavy work.
NV_EXPORT int nv_hwp_page_count(int doc) {
  Open* open = find(doc);
  return open ? static_cast<int>(open->pages().pages.size()) : -1;
}

NV_EXPORT int nv_hwp_section_count(int doc) {
  Open* open = find(doc);
  return open ? static_cast<int>(open->doc.sections.size()) : -1;
}

namespace {

// At most `limit` characters of the paragraph's text, never ending on half a surrogate pair.
std::u16string_view limited_text(const Para& p, int limit) {
  std::u16string_view text =
      std::u16string_view(p.text).substr(0, static_cast<std::size_t>(std::max(0, limit)));
  // The limit counts UTF-16 units: "a" plus a surrogate pair with limit 2 is cut to "a" and the
  // high half, and the half is dropped here.
  if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.remove_suffix(1);
  return text;
}

}  // namespace

NV_EXPORT int nv_hwp_para_text(int doc, const std::int32_t* path, int length, int limit) {
  Open* open = find(doc);
  auto at = address(path, length);
  const Para* p = open && at ? para_at(open->doc, at->sec, at->para, at->path) : nullptr;
  if (!p) return 0;
  return put(utf16_to_utf8(limited_text(*p, limit)));
}

NV_EXPORT int nv_hwp_para_texts(int doc, const std::int32_t* path, int length, int count,
                                int limit) {
  Open* open = find(doc);
  auto at = address(path, length);
  if (!open || !at) return put("") - 1;
  std::vector<std::uint32_t> units;
  std::string text;
  // Refers into the address itself, so ++index moves para_at to the next sibling: a body
  // paragraph, or one in the innermost cell.
  std::size_t& index = at->path.empty() ? at->para : at->path.back().para;
  for (int n = 0; n < count; ++n, ++index) {
    const Para* p = para_at(open->doc, at->sec, at->para, at->path);
    if (!p) break;
    const std::u16string_view part = limited_text(*p, limit);
    units.push_back(static_cast<std::uint32_t>(part.size()));
    text += utf16_to_utf8(part);
  }
  // Lengths come first, low byte first: 258 units become the bytes 2, 1, 0, 0. They count the
  // limited text, not the whole paragraph.
  std::string out(units.size() * 4, '\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<char>(units[i] >> (8 * b));
  put(std::move(out += text));
  return static_cast<int>(units.size());
}

NV_EXPORT int nv_hwp_list_para_count(int doc, const std::int32_t* path, int length) {
  Open* open = find(doc);
  auto at = address(path, length);
  if (!open || !at || at->sec >= open->doc.sections.size()) return -1;
  if (at->path.empty()) return static_cast<int>(open->doc.sections[at->sec].paras.size());
  // Without its last step the path names the paragraph holding the table; the last step then picks
  // control and cell. Its paragraph number is ignored.
  CellPath up(at->path.begin(), at->path.end() - 1);
  const Para* holder = para_at(open->doc, at->sec, at->para, up);
  const PathStep& last = at->path.back();
  if (!holder || last.control >= holder->controls.size() ||
      last.cell >= holder->controls[last.control].table.cells.size())
    return -1;
  return static_cast<int>(holder->controls[last.control].table.cells[last.cell].paras.size());
}

// Returns 1 even for an unknown handle or paragraph; the "ok" field tells them apart. A negative
// page in the layout counts as unknown.
NV_EXPORT int nv_hwp_page_of_para(int doc, int sec, int para) {
  Open* open = find(doc);
  const DocumentLayout* layout = open ? &open->pages() : nullptr;
  const bool known = layout && sec >= 0 &&
                     static_cast<std::size_t>(sec) < layout->page_of_para.size() && para >= 0 &&
                     static_cast<std::size_t>(para) < layout->page_of_para[sec].size() &&
                     layout->page_of_para[sec][para] >= 0;
  JsonOut j;
  j.begin_object().field("ok", known);
  if (known) j.field("page", Index{layout->page_of_para[sec][para]});
  return put(j.end_object().take());
}

NV_EXPORT int nv_hwp_page_layout(int doc, int page) {
  Open* open = find(doc);
  // The page count builds the layout if needed. Failure here leaves the output as it was, unlike
  // the SVG call, which writes a message.
  if (!open || page < 0 || page >= nv_hwp_page_count(doc)) return 0;
  return put(page_json(open->doc, open->pages().pages[page], page));
}

NV_EXPORT int nv_hwp_render_page_svg(int doc, int page) {
  Open* open = find(doc);
  if (!open || page < 0 || page >= nv_hwp_page_count(doc)) return put("no such page") - 1;
  return put(render_page_svg(open->doc, open->pages().pages[page]));
}

NV_EXPORT int nv_hwp_delete_text(int doc, const std::int32_t* path, int length, int start,
                                 int count) {
  return edit(doc, path, length, [&](Document& d, const ParaAddress& at, std::string& error) {
    // Negative positions and counts become 0 before the unsigned cast.
    return delete_text(d, at, static_cast<std::size_t>(std::max(0, start)),
                       static_cast<std::size_t>(std::max(0, count)), error);
  });
}

NV_EXPORT int nv_hwp_insert_text(int doc, const std::int32_t* path, int length, int pos,
                                 const char* utf8, std::size_t text_length) {
  return edit(doc, path, length, [&](Document& d, const ParaAddress& at, std::string& error) {
    return insert_text(d, at, static_cast<std::size_t>(std::max(0, pos)),
                       utf8_to_utf16(std::string_view(utf8, text_length)), error);
  });
}

NV_EXPORT int nv_hwp_assign_picture(int doc, const std::int32_t* path, int length, int control,
                                    const std::uint8_t* image, std::size_t image_length, int width,
                                    int height, const char* format, std::size_t format_length) {
  return edit(doc, path, length, [&](Document& d, const ParaAddress& at, std::string& error) {
    // A negative control stops before assign_picture, so the call returns 0 with an empty message.
    return control >= 0 &&
           assign_picture(d, at, static_cast<std::size_t>(control), ByteView(image, image_length),
                          width, height, std::string_view(format, format_length), error);
  });
}

NV_EXPORT int nv_hwp_export(int doc, int format) {
  Open* open = find(doc);
  if (!open || (format != 0 && format != 1)) return put("no such document") - 1;
  // Cleared first, so the notes describe the latest export; saving in the document's own format
  // leaves them empty.
  open->notes.clear();
  const Format wanted = format == 0 ? Format::hwp : Format::hwpx;
  const Bytes bytes = wanted == open->doc.format ? export_same_format(open->doc)
                                                 : export_other_format(open->doc, open->notes);
  // The string only carries bytes and may contain zeros, so its length must come from
  // nv_output_len.
  return put(std::string(bytes.begin(), bytes.end()));
}

// Overwrites the exported bytes in the output, so those must be copied first. An unknown handle
// gives an empty array.
NV_EXPORT int nv_hwp_export_notes(int doc) {
  Open* open = find(doc);
  JsonOut j;
  j.begin_array();
  if (open)
    for (const std::string& n : open->notes) j.value(std::string_view(n));
  return put(j.end_array().take());
}
