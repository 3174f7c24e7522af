#include "capi.hpp"

#include <cmath>
#include <map>
#include <memory>

#include "edit.hpp"
#include "exact/canonical_json.hpp"
#include "svg.hpp"

using namespace norvane::engines::hwp;
using norvane::engines::JsonValue;

namespace {

struct Open {
  Document doc;
  std::optional<DocumentLayout> layout;
  std::vector<std::string> notes;
  const DocumentLayout& pages() {
    if (!layout) layout = layout_document(doc);
    return *layout;
  }
};

std::map<int, std::unique_ptr<Open>> documents;
int next_handle = 1;
std::string output;

Open* find(int doc) {
  auto it = documents.find(doc);
  return it == documents.end() ? nullptr : it->second.get();
}

int put(std::string text) {
  output = std::move(text);
  return 1;
}

std::optional<ParaAddress> address(const std::int32_t* path, int length) {
  if (!path || length < 2 || (length - 2) % 3 != 0) return std::nullopt;
  for (int i = 0; i < length; ++i)
    if (path[i] < 0) return std::nullopt;
  ParaAddress at{static_cast<std::size_t>(path[0]), static_cast<std::size_t>(path[1]), {}};
  for (int i = 2; i < length; i += 3)
    at.path.push_back({static_cast<std::size_t>(path[i]), static_cast<std::size_t>(path[i + 1]),
                       static_cast<std::size_t>(path[i + 2])});
  return at;
}

JsonValue number(double v) { return JsonValue::of_number(std::round(v * 100) / 100); }
JsonValue text(std::string_view utf8) { return JsonValue::of_string(utf8_to_utf16(utf8)); }
JsonValue array() {
  JsonValue a;
  a.kind = JsonValue::Kind::array;
  return a;
}
JsonValue boolean(bool b) {
  JsonValue v;
  v.kind = JsonValue::Kind::boolean;
  v.boolean = b;
  return v;
}

void put_box(JsonValue& v, double x, double y, double w, double h) {
  v.set(u"x", number(x)).set(u"y", number(y)).set(u"w", number(w)).set(u"h", number(h));
}

void put_path(JsonValue& v, const CellPath& path) {
  if (path.empty()) return;
  JsonValue steps = array();
  for (const PathStep& s : path) {
    JsonValue step = array();
    for (std::size_t n : {s.control, s.cell, s.para}) step.items.push_back(JsonValue::of_number(static_cast<double>(n)));
    steps.items.push_back(std::move(step));
  }
  v.set(u"cellPath", std::move(steps));
}

JsonValue control_json(std::string_view type, std::size_t sec, std::u16string_view para_key, std::size_t para,
                       std::size_t control) {
  JsonValue c = JsonValue::of_object();
  c.set(u"type", text(type)).set(u"sec", JsonValue::of_number(static_cast<double>(sec)));
  c.set(para_key, JsonValue::of_number(static_cast<double>(para)));
  c.set(u"controlIdx", JsonValue::of_number(static_cast<double>(control)));
  return c;
}

JsonValue page_json(const Document& doc, const PageLayout& page, int index) {
  JsonValue out = JsonValue::of_object();
  out.set(u"page", JsonValue::of_number(index)).set(u"sec", JsonValue::of_number(static_cast<double>(page.sec)));
  out.set(u"width", number(page.width)).set(u"height", number(page.height));
  JsonValue runs = array(), controls = array();
  for (const TextRun& r : page.runs) {
    const CharShape& s = doc.char_shapes[r.shape < doc.char_shapes.size() ? r.shape : 0];
    JsonValue run = JsonValue::of_object();
    run.set(u"secIdx", JsonValue::of_number(static_cast<double>(r.sec)))
        .set(u"paraIdx", JsonValue::of_number(static_cast<double>(r.para)));
    put_path(run, r.cell_path);
    put_box(run, r.x, r.y, r.w, r.h);
    run.set(u"baseline", number(r.baseline)).set(u"text", JsonValue::of_string(r.text));
    run.set(u"fontSize", number(s.height / kUnitsPerPixel)).set(u"bold", boolean(s.bold));
    runs.items.push_back(std::move(run));
  }
  for (const TableBox& t : page.tables) {
    JsonValue c = control_json("table", t.sec, u"para", t.para, t.control);
    c.set(u"stableIndex", JsonValue::of_number(t.stable_index));
    c.set(u"rowCount", JsonValue::of_number(t.rows)).set(u"colCount", JsonValue::of_number(t.cols));
    put_path(c, t.cell_path);
    put_box(c, t.x, t.y, t.w, t.h);
    JsonValue cells = array();
    for (const CellBox& cell : t.cells) {
      JsonValue k = JsonValue::of_object();
      k.set(u"row", JsonValue::of_number(cell.row)).set(u"col", JsonValue::of_number(cell.col));
      k.set(u"cellIdx", JsonValue::of_number(static_cast<double>(cell.index)));
      k.set(u"rowSpan", JsonValue::of_number(cell.row_span)).set(u"colSpan", JsonValue::of_number(cell.col_span));
      put_box(k, cell.x, cell.y, cell.w, cell.h);
      cells.items.push_back(std::move(k));
    }
    c.set(u"cells", std::move(cells));
    controls.items.push_back(std::move(c));
  }
  for (const ImageBox& img : page.images) {
    JsonValue c = control_json("image", img.sec, u"parentPara", img.para, img.control);
    c.set(u"binId", JsonValue::of_number(img.bin_id));
    put_path(c, img.cell_path);
    put_box(c, img.x, img.y, img.w, img.h);
    controls.items.push_back(std::move(c));
  }
  out.set(u"runs", std::move(runs)).set(u"controls", std::move(controls));
  return out;
}

template <class Edit>
int edit(int doc, const std::int32_t* path, int length, Edit&& apply) {
  Open* open = find(doc);
  auto at = address(path, length);
  if (!open || !at) return put("no such paragraph") - 1;
  std::string error;
  const bool ok = apply(open->doc, *at, error);
  open->layout.reset();
  put(error);
  return ok ? 1 : 0;
}

}  // namespace

NV_EXPORT const std::uint8_t* nv_output_ptr() { return reinterpret_cast<const std::uint8_t*>(output.data()); }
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

NV_EXPORT int nv_hwp_page_count(int doc) {
  Open* open = find(doc);
  return open ? static_cast<int>(open->pages().pages.size()) : -1;
}

NV_EXPORT int nv_hwp_section_count(int doc) {
  Open* open = find(doc);
  return open ? static_cast<int>(open->doc.sections.size()) : -1;
}

NV_EXPORT int nv_hwp_para_text(int doc, const std::int32_t* path, int length, int limit) {
  Open* open = find(doc);
  auto at = address(path, length);
  const Para* p = open && at ? para_at(open->doc, at->sec, at->para, at->path) : nullptr;
  if (!p) return 0;
  std::u16string text = p->text.substr(0, static_cast<std::size_t>(std::max(0, limit)));
  // Never end on half a surrogate pair.
  if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
  return put(utf16_to_utf8(text));
}

NV_EXPORT int nv_hwp_list_para_count(int doc, const std::int32_t* path, int length) {
  Open* open = find(doc);
  auto at = address(path, length);
  if (!open || !at || at->sec >= open->doc.sections.size()) return -1;
  if (at->path.empty()) return static_cast<int>(open->doc.sections[at->sec].paras.size());
  CellPath up(at->path.begin(), at->path.end() - 1);
  const Para* holder = para_at(open->doc, at->sec, at->para, up);
  const PathStep& last = at->path.back();
  if (!holder || last.control >= holder->controls.size() || last.cell >= holder->controls[last.control].table.cells.size())
    return -1;
  return static_cast<int>(holder->controls[last.control].table.cells[last.cell].paras.size());
}

NV_EXPORT int nv_hwp_page_of_para(int doc, int sec, int para) {
  Open* open = find(doc);
  JsonValue out = JsonValue::of_object();
  const DocumentLayout* layout = open ? &open->pages() : nullptr;
  const bool known = layout && sec >= 0 && static_cast<std::size_t>(sec) < layout->page_of_para.size() && para >= 0 &&
                     static_cast<std::size_t>(para) < layout->page_of_para[sec].size() &&
                     layout->page_of_para[sec][para] >= 0;
  out.set(u"ok", boolean(known));
  if (known) out.set(u"page", JsonValue::of_number(layout->page_of_para[sec][para]));
  return put(norvane::engines::canonical_json(out));
}

NV_EXPORT int nv_hwp_page_layout(int doc, int page) {
  Open* open = find(doc);
  if (!open || page < 0 || page >= nv_hwp_page_count(doc)) return 0;
  return put(norvane::engines::canonical_json(page_json(open->doc, open->pages().pages[page], page)));
}

NV_EXPORT int nv_hwp_render_page_svg(int doc, int page) {
  Open* open = find(doc);
  if (!open || page < 0 || page >= nv_hwp_page_count(doc)) return put("no such page") - 1;
  return put(render_page_svg(open->doc, open->pages().pages[page]));
}

NV_EXPORT int nv_hwp_delete_text(int doc, const std::int32_t* path, int length, int start, int count) {
  return edit(doc, path, length, [&](Document& d, const ParaAddress& at, std::string& error) {
    return delete_text(d, at, static_cast<std::size_t>(std::max(0, start)), static_cast<std::size_t>(std::max(0, count)), error);
  });
}

NV_EXPORT int nv_hwp_insert_text(int doc, const std::int32_t* path, int length, int pos, const char* utf8,
                                 std::size_t text_length) {
  return edit(doc, path, length, [&](Document& d, const ParaAddress& at, std::string& error) {
    return insert_text(d, at, static_cast<std::size_t>(std::max(0, pos)), utf8_to_utf16(std::string_view(utf8, text_length)), error);
  });
}

NV_EXPORT int nv_hwp_assign_picture(int doc, const std::int32_t* path, int length, int control,
                                    const std::uint8_t* image, std::size_t image_length, int width, int height,
                                    const char* format, std::size_t format_length) {
  return edit(doc, path, length, [&](Document& d, const ParaAddress& at, std::string& error) {
    return control >= 0 && assign_picture(d, at, static_cast<std::size_t>(control), ByteView(image, image_length),
                                          width, height, std::string_view(format, format_length), error);
  });
}

NV_EXPORT int nv_hwp_export(int doc, int format) {
  Open* open = find(doc);
  if (!open || (format != 0 && format != 1)) return put("no such document") - 1;
  open->notes.clear();
  const Format wanted = format == 0 ? Format::hwp : Format::hwpx;
  const Bytes bytes = wanted == open->doc.format ? export_same_format(open->doc) : export_other_format(open->doc, open->notes);
  return put(std::string(bytes.begin(), bytes.end()));
}

NV_EXPORT int nv_hwp_export_notes(int doc) {
  Open* open = find(doc);
  JsonValue notes = array();
  if (open)
    for (const std::string& n : open->notes) notes.items.push_back(text(n));
  return put(norvane::engines::canonical_json(notes));
}
