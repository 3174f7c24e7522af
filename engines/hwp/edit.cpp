/*
 * Edits text and pictures in the document's source, HWP records or HWPX elements, and then parses
 * the touched section again to renew the model. A text edit rereads twice, because line segments
 * are computed from the renewed model and then written back to the source. An address is resolved
 * separately in model, records and elements, so these walks must count paragraphs, controls and
 * cells alike. Record indices last until a record is inserted, and Para pointers until the section
 * is reread.
 */
#include "edit.hpp"

#include <algorithm>

#include "codec.hpp"
#include "hwp_payloads.hpp"
#include "hwpx_nodes.hpp"

namespace norvane::engines::hwp {

namespace {

// ---- HWP: records -------------------------------------------------------------------------

std::size_t nth_child(const std::vector<Record>& recs, std::size_t parent, std::uint16_t tag_id,
                      std::size_t n) {
  // Counts direct children from 0. Stepping by whole subtrees skips deeper records, so a control
  // inside a table cell does not shift the index of the outer paragraph's controls. SIZE_MAX means
  // not found.
  const std::size_t end = subtree_end(recs, parent);
  const std::uint16_t level = recs[parent].level + 1;
  for (std::size_t i = parent + 1; i < end; i = subtree_end(recs, i))
    if (recs[i].level == level && recs[i].tag == tag_id && n-- == 0) return i;
  return SIZE_MAX;
}

// The PARA_HEADER a path names; the same walk as the section reader.
std::size_t hwp_para_record(const std::vector<Record>& recs, const ParaAddress& at) {
  // Each path step goes from the paragraph to a control, to one of its lists and to a paragraph in
  // that list, all counted from 0. Any step that finds nothing ends in SIZE_MAX.
  std::size_t index = SIZE_MAX, n = at.para;
  for (std::size_t i = 0; i < recs.size(); i = subtree_end(recs, i))
    if (recs[i].level == 0 && recs[i].tag == tag::kParaHeader && n-- == 0) {
      index = i;
      break;
    }
  for (const PathStep& step : at.path) {
    if (index == SIZE_MAX) return SIZE_MAX;
    const std::size_t ctrl = nth_child(recs, index, tag::kCtrlHeader, step.control);
    if (ctrl == SIZE_MAX) return SIZE_MAX;
    const std::size_t list = nth_child(recs, ctrl, tag::kListHeader, step.cell);
    if (list == SIZE_MAX) return SIZE_MAX;
    index = SIZE_MAX;
    std::size_t k = step.para;
    // A list's paragraphs follow its header as siblings on the same level, so nth_child cannot
    // find them. The walk stops at the first sibling of another kind, such as the next cell's list
    // header; otherwise it would count on into that cell.
    for (std::size_t i = list + 1; i < recs.size() && recs[i].level >= recs[list].level;
         i = subtree_end(recs, i)) {
      if (recs[i].level != recs[list].level || recs[i].tag != tag::kParaHeader) break;
      if (k-- == 0) {
        index = i;
        break;
      }
    }
  }
  return index;
}

// Replaces (or adds, right after the header's other text records) one child record.
void put_child(std::vector<Record>& recs, std::size_t header, std::uint16_t tag_id, Bytes payload) {
  // Replacing keeps all indices. Adding moves the records behind it by one, so indices past the
  // header that were looked up earlier no longer hold.
  const std::size_t found = nth_child(recs, header, tag_id, 0);
  if (found != SIZE_MAX) {
    recs[found].payload = std::move(payload);
    return;
  }
  std::size_t at = header + 1;
  const std::uint16_t level = recs[header].level + 1;
  // Passes text records with a smaller tag, which keeps them in tag order: a new PARA_TEXT lands
  // directly behind the header, new line segments behind the other text records.
  while (at < recs.size() && recs[at].level == level && recs[at].tag >= tag::kParaText &&
         recs[at].tag < tag_id && recs[at].tag <= tag::kParaLineSeg)
    at = subtree_end(recs, at);
  recs.insert(recs.begin() + static_cast<long>(at), Record{tag_id, level, std::move(payload)});
}

struct RawEdit {
  std::size_t start = 0, removed = 0;  // raw units
  Bytes inserted;                      // raw text of the insertion
};

// vstart and vcount count visible characters, but the record counts raw units, where controls take
// room too. The loop therefore walks the raw text with v as the visible index beside it, builds
// the new text in out and notes every change of position for the character shapes.
bool hwp_edit_text(Document& doc, const ParaAddress& at, std::size_t vstart, std::size_t vcount,
                   std::u16string_view insert, std::string& error) {
  std::vector<Record>& recs = doc.hwp->sections[at.sec];
  const std::size_t header = hwp_para_record(recs, at);
  if (header == SIZE_MAX) {
    error = "no such paragraph";
    return false;
  }
  const std::size_t text_rec = nth_child(recs, header, tag::kParaText, 0);
  Bytes raw = text_rec == SIZE_MAX ? encode_text({}, u"") : recs[text_rec].payload;
  const RawText text = decode_text(raw);
  vstart = std::min(vstart, text.visible.size());
  vcount = std::min(vcount, text.visible.size() - vstart);
  // A position behind the last character maps to the paragraph end, so appended text goes in front
  // of it.
  const auto raw_at = [&](std::size_t v) -> std::size_t {
    return v < text.raw_of_visible.size() ? text.raw_of_visible[v] : text.raw_length - 1;
  };
  // Deleting keeps every control between the deleted characters in place.
  Bytes out;
  std::vector<std::pair<std::uint32_t, std::int64_t>> shifts;  // raw position, change from there on
  const std::size_t insert_raw = raw_at(vstart);
  std::size_t v = 0;
  for (std::size_t unit = 0; unit < raw.size() / 2;) {
    const bool visible_here = v < text.raw_of_visible.size() && text.raw_of_visible[v] == unit;
    // A tab is one visible character but eight raw units. In a, tab, b the raw starts are 0, 1 and
    // 9, so deleting the tab moves a run from 9 to 1.
    const std::size_t width = visible_here && text.visible[v] == u'\t' ? 8 : 1;
    std::size_t span = width;
    if (!visible_here) {
      const char16_t c = static_cast<char16_t>(raw[unit * 2] | (raw[unit * 2 + 1] << 8));
      // Codes below 32 fill eight units, except 0, 10, 13 and 24 to 31, which fill one. A control
      // has to be crossed whole, or its inner units would be read as text.
      span = (c < 32 && c != 0 && c != 10 && c != 13 && !(c >= 24 && c <= 31)) ? 8 : 1;
    }
    // Comes before the unit is copied or dropped, so a replacement starts where the deleted text
    // began.
    if (unit == insert_raw) {
      const Bytes ins = encode_text({}, insert);
      out.insert(out.end(), ins.begin(), ins.end() - 2);  // without its paragraph end
      shifts.emplace_back(static_cast<std::uint32_t>(unit),
                          static_cast<std::int64_t>(ins.size() / 2 - 1));
    }
    const bool deleted = visible_here && v >= vstart && v < vstart + vcount;
    if (deleted) {
      shifts.emplace_back(static_cast<std::uint32_t>(unit), -static_cast<std::int64_t>(span));
    } else {
      out.insert(out.end(), raw.begin() + static_cast<long>(unit * 2),
                 raw.begin() + static_cast<long>((unit + span) * 2));
    }
    if (visible_here) ++v;
    unit += span;
  }
  ParaHeader h = decode_para_header(recs[header].payload);
  h.chars = static_cast<std::uint32_t>(out.size() / 2);
  recs[header].payload = encode_para_header(h, recs[header].payload.size());
  // Character shape runs move with the text they start at.
  if (const std::size_t cs = nth_child(recs, header, tag::kParaCharShape, 0); cs != SIZE_MAX) {
    ByteReader r(recs[cs].payload);
    ByteWriter w;
    std::uint32_t last = UINT32_MAX;
    while (r.remaining() >= 8) {
      std::int64_t pos = r.u32();
      const std::uint32_t shape = r.u32();
      std::int64_t moved = pos;
      // Shifts are in old positions, so they are compared with pos and not with moved. After 3
      // units are inserted at 5, a run at 9 moves to 12, while a run at 5 stays and takes in the
      // new text.
      for (auto [from, delta] : shifts)
        if (pos > static_cast<std::int64_t>(from)) moved += delta;
      const auto clamped =
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, h.chars - 1));
      if (clamped == last) continue;  // a run left empty
      w.u32(clamped);
      w.u32(shape);
      last = clamped;
    }
    recs[cs].payload = w.take();
    h.runs = static_cast<std::uint16_t>(recs[cs].payload.size() / 8);
    recs[header].payload = encode_para_header(h, recs[header].payload.size());
  }
  // A paragraph that had no text record and still holds just its end, 2 bytes, gets none.
  if (out.size() > 2 || text_rec != SIZE_MAX) put_child(recs, header, tag::kParaText, out);
  return true;
}

void hwp_put_line_segs(Document& doc, const ParaAddress& at, const std::vector<LineSeg>& segs) {
  std::vector<Record>& recs = doc.hwp->sections[at.sec];
  const std::size_t header = hwp_para_record(recs, at);
  const std::size_t text_rec = nth_child(recs, header, tag::kParaText, 0);
  const RawText text =
      decode_text(text_rec == SIZE_MAX ? encode_text({}, u"") : recs[text_rec].payload);
  std::vector<LineSeg> raw = segs;
  // The first line starts at raw 0 even when controls come before the first visible character.
  // With one eight-unit control in front, raw_of_visible[0] is 8, and using it would leave the
  // control outside the line.
  for (LineSeg& s : raw)
    s.text_start = s.text_start == 0                           ? 0
                   : s.text_start < text.raw_of_visible.size() ? text.raw_of_visible[s.text_start]
                                                               : text.raw_length - 1;
  put_child(recs, header, tag::kParaLineSeg, encode_line_segs(raw));
  ParaHeader h = decode_para_header(recs[header].payload);
  h.segs = static_cast<std::uint16_t>(raw.size());
  recs[header].payload = encode_para_header(h, recs[header].payload.size());
}

// ---- HWPX: elements -----------------------------------------------------------------------

XmlNode* hwpx_para_node(Document& doc, const ParaAddress& at) {
  XmlNode* root = root_element(doc.hwpx->sections[at.sec]);
  if (!root) return nullptr;
  std::vector<XmlNode*> paras = hwpx_paras(*root);
  if (at.para >= paras.size()) return nullptr;
  XmlNode* p = paras[at.para];
  for (const PathStep& step : at.path) {
    std::vector<XmlNode*> controls = hwpx_controls(*p);
    if (step.control >= controls.size()) return nullptr;
    std::vector<XmlNode*> cells = hwpx_cells(*controls[step.control]);
    if (step.cell >= cells.size()) return nullptr;
    XmlNode* list = hwpx_cell_list(*cells[step.cell]);
    if (!list) return nullptr;
    paras = hwpx_paras(*list);
    if (step.para >= paras.size()) return nullptr;
    p = paras[step.para];
  }
  return p;
}

void set_t_text(XmlNode& t, std::u16string_view text) {
  const std::string prefix = t.name.substr(0, t.name.size() - t.local().size());
  std::vector<std::unique_ptr<XmlNode>> kept;
  // Tabs and line breaks are not kept, because the loop below makes new elements for them from the
  // characters; keeping the old ones would double them.
  for (auto& c : t.children)
    if (c->kind == XmlNode::Kind::element && c->local() != "tab" && c->local() != "lineBreak")
      kept.push_back(std::move(c));
  t.children.clear();
  std::u16string plain;
  auto flush = [&] {
    if (!plain.empty()) t.append_text(utf16_to_utf8(plain));
    plain.clear();
  };
  for (char16_t c : text) {
    if (c == u'\t' || c == u'\n') {
      // Gathered characters go out first, so that text and tabs stay in order.
      flush();
      t.append_element(prefix + (c == u'\t' ? "tab" : "lineBreak"));
    } else {
      plain.push_back(c);
    }
  }
  flush();
  for (auto& k : kept) t.children.push_back(std::move(k));
}

bool hwpx_edit_text(Document& doc, const ParaAddress& at, std::size_t vstart, std::size_t vcount,
                    std::u16string_view insert, std::string& error) {
  XmlNode* p = hwpx_para_node(doc, at);
  if (!p) {
    error = "no such paragraph";
    return false;
  }
  const std::string prefix = p->name.substr(0, p->name.size() - p->local().size());
  std::vector<XmlNode*> ts;
  for (XmlNode* run : p->elements("run"))
    for (XmlNode* t : run->elements("t")) ts.push_back(t);
  std::size_t total = 0;
  for (XmlNode* t : ts) total += hwpx_t_text(*t).size();
  vstart = std::min(vstart, total);
  std::size_t pos = 0;
  bool inserted = insert.empty();
  for (XmlNode* t : ts) {
    std::u16string s = hwpx_t_text(*t);
    const std::size_t begin = pos, end = pos + s.size();
    pos = end;
    // Cuts the deletion to this element. With abc and def, deleting 2 characters from position 2
    // gives 2 to 3 in the first and 3 to 4 in the second, which removes c and d.
    const std::size_t del_from = std::clamp(vstart, begin, end),
                      del_to = std::clamp(vstart + vcount, begin, end);
    bool changed = false;
    if (del_to > del_from) {
      s.erase(del_from - begin, del_to - del_from);
      changed = true;
    }
    // A position on the border of two elements falls to the earlier one, and the flag keeps the
    // next from inserting the text again.
    if (!inserted && vstart >= begin && vstart <= end) {
      s.insert(std::min(vstart - begin, s.size()), insert);
      inserted = changed = true;
    }
    if (changed) set_t_text(*t, s);
  }
  // Happens only when the paragraph has no text element: vstart is clamped to the total length, so
  // otherwise some element contains it.
  if (!inserted) {
    std::vector<XmlNode*> runs = p->elements("run");
    XmlNode* run = runs.empty() ? nullptr : runs.front();
    if (!run) {
      run = &p->append_element(prefix + "run");
      run->set_attr("charPrIDRef", "0");
    }
    set_t_text(run->append_element(prefix + "t"), insert);
  }
  return true;
}

void hwpx_put_line_segs(Document& doc, const ParaAddress& at, const std::vector<LineSeg>& segs) {
  XmlNode* p = hwpx_para_node(doc, at);
  const std::string prefix = p->name.substr(0, p->name.size() - p->local().size());
  XmlNode* arr = p->child("linesegarray");
  if (!arr) arr = &p->append_element(prefix + "linesegarray");
  put_hwpx_line_segs(*arr, prefix, segs);
}

// The order matters. The first reread gives the line segments the new text to work from, and the
// second brings the written segments into the model.
bool edit_text(Document& doc, const ParaAddress& at, std::size_t start, std::size_t count,
               std::u16string_view insert, std::string& error) {
  if (!para_at(doc, at.sec, at.para, at.path)) {
    error = "no such paragraph";
    return false;
  }
  const bool ok = doc.hwp ? hwp_edit_text(doc, at, start, count, insert, error)
                          : hwpx_edit_text(doc, at, start, count, insert, error);
  if (!ok || !reread_section(doc, at.sec, error)) return false;
  // Looked up again because the reread replaced the section that the first check searched.
  const Para* para = para_at(doc, at.sec, at.para, at.path);
  const std::vector<LineSeg> segs =
      line_segs_for(doc, *para, column_width(doc, at.sec, at.para, at.path));
  if (doc.hwp)
    hwp_put_line_segs(doc, at, segs);
  else
    hwpx_put_line_segs(doc, at, segs);
  return reread_section(doc, at.sec, error);
}

// JPEG and jpeg both become jpg, the one spelling media_type_of knows.
std::string ext_of(std::string_view format) {
  std::string ext(format);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == "jpeg" ? "jpg" : ext;
}

std::string media_type_of(const std::string& ext) {
  if (ext == "png") return "image/png";
  if (ext == "jpg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  return "application/octet-stream";
}

}  // namespace

bool delete_text(Document& doc, const ParaAddress& at, std::size_t start, std::size_t count,
                 std::string& error) {
  return edit_text(doc, at, start, count, {}, error);
}

bool insert_text(Document& doc, const ParaAddress& at, std::size_t pos, std::u16string_view text,
                 std::string& error) {
  // A pos behind the text appends, since both formats clamp it to the paragraph's length.
  return edit_text(doc, at, pos, 0, text, error);
}

// Adds the image to the document under a new id, then points the picture at it. control indexes
// the model's controls and also picks the record or element in the source.
bool assign_picture(Document& doc, const ParaAddress& at, std::size_t control, ByteView image,
                    int width, int height, std::string_view format, std::string& error) {
  const Para* para = para_at(doc, at.sec, at.para, at.path);
  if (!para || control >= para->controls.size() ||
      para->controls[control].kind != Control::Kind::picture) {
    error = "no such picture";
    return false;
  }
  if (width <= 0 || height <= 0 || image.empty()) {
    error = "the picture has no size";
    return false;
  }
  const std::string ext = ext_of(format);
  // The extension becomes part of a stream or entry name, so it is held to 1 to 8 letters and
  // digits; a slash would change the path.
  if (ext.empty() || ext.size() > 8 || !std::all_of(ext.begin(), ext.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
      })) {
    error = "unknown picture format";
    return false;
  }
  const Control& box = para->controls[control];
  // The smaller ratio keeps the proportions within the box. An 800 by 400 image in a 4000 by 3000
  // box has ratios 5 and 7.5 and becomes 4000 by 2000.
  const double scale =
      std::min(static_cast<double>(box.width) / width, static_cast<double>(box.height) / height);
  const auto fit_w = static_cast<std::int32_t>(width * scale),
             fit_h = static_cast<std::int32_t>(height * scale);
  // Ids count from 1: with 2 bins present the new id is 3, and its data goes to index 2 of
  // doc.bins.
  const auto bin_id = static_cast<std::uint16_t>(doc.bins.size() + 1);
  if (doc.hwp) {
    HwpSource& src = *doc.hwp;
    std::vector<Record>& info = src.docinfo;
    std::size_t insert_at = 0;
    for (std::size_t i = 0; i < info.size(); ++i) {
      if (info[i].tag == tag::kIdMappings) {
        Bytes& ids = info[i].payload;
        // The first four bytes are the little-endian bin count, which must grow with the record
        // added below. A count of 255, FF 00 00 00, becomes 00 01 00 00.
        if (ids.size() < 4) ids.resize(4, 0);
        const std::uint32_t count =
            ids[0] | (ids[1] << 8) | (ids[2] << 16) | (std::uint32_t{ids[3]} << 24);
        for (int k = 0; k < 4; ++k) ids[k] = static_cast<std::uint8_t>((count + 1) >> (8 * k));
        insert_at = i + 1;
      }
      // Ends up behind the last BinData record, or behind the id mappings if there is none.
      if (info[i].tag == tag::kBinData) insert_at = i + 1;
    }
    info.insert(info.begin() + static_cast<long>(insert_at),
                Record{tag::kBinData, 1, encode_bin_data(bin_id, ext)});
    src.docinfo_dirty = true;
    const Bytes data(image.begin(), image.end());
    // Bit 0 of properties marks a file with deflated streams, and the new stream has to follow it.
    src.streams.push_back(
        {bin_stream_name(bin_id, ext), (src.properties & 1) ? deflate_raw(data) : data});
    std::vector<Record>& recs = src.sections[at.sec];
    const std::size_t header = hwp_para_record(recs, at);
    const std::size_t ctrl = nth_child(recs, header, tag::kCtrlHeader, control);
    if (ctrl == SIZE_MAX) {
      error = "no such picture";
      return false;
    }
    patch_object_size(recs[ctrl].payload, fit_w, fit_h);
    for (std::size_t i = ctrl + 1; i < subtree_end(recs, ctrl); ++i) {
      if (recs[i].tag == tag::kShapeComponent) patch_shape_component(recs[i].payload, fit_w, fit_h);
      if (recs[i].tag == tag::kShapePicture) patch_picture(recs[i].payload, bin_id, fit_w, fit_h);
    }
  } else {
    HwpxSource& src = *doc.hwpx;
    XmlNode* p = hwpx_para_node(doc, at);
    std::vector<XmlNode*> controls = p ? hwpx_controls(*p) : std::vector<XmlNode*>{};
    XmlNode* pkg = root_element(src.content);
    XmlNode* manifest = pkg ? pkg->child("manifest") : nullptr;
    // Checked before the package is touched, so failing here leaves it unchanged.
    if (control >= controls.size() || !manifest) {
      error = "no such picture";
      return false;
    }
    // The next "image" + number after the largest in the manifest.
    long largest = 0;
    // The largest number is used and not the count, so gaps do no harm: image1 and image3 give
    // image4.
    for (XmlNode* item : manifest->elements("item"))
      if (const std::string* id = item->attr("id"); id && id->rfind("image", 0) == 0)
        largest = std::max(largest, std::strtol(id->c_str() + 5, nullptr, 10));
    const std::string id = "image" + std::to_string(largest + 1);
    const std::string href = "BinData/" + id + "." + ext;
    const std::string prefix =
        manifest->name.substr(0, manifest->name.size() - manifest->local().size());
    // After the last BinData item, so manifest order keeps matching the bin ids.
    auto node = std::make_unique<XmlNode>();
    node->name = prefix + "item";
    node->set_attr("id", id);
    node->set_attr("href", href);
    node->set_attr("media-type", media_type_of(ext));
    node->set_attr("isEmbeded", "1");
    manifest->children.push_back(std::move(node));
    src.content_dirty = true;
    src.entries.push_back({href, Bytes(image.begin(), image.end()), true});
    XmlNode& pic = *controls[control];
    const std::string pp = pic.name.substr(0, pic.name.size() - pic.local().size());
    XmlNode* cur = pic.child("curSz");
    if (!cur) cur = &pic.append_element(pp + "curSz");
    cur->set_attr("width", std::to_string(fit_w));
    cur->set_attr("height", std::to_string(fit_h));
    XmlNode* img = pic.child("img");
    if (!img) img = &pic.append_element("hc:img");
    img->set_attr("binaryItemIDRef", id);
  }
  // Added before the reread, so the bins already hold the image when the picture is parsed again.
  doc.bins.push_back({ext, Bytes(image.begin(), image.end())});
  return reread_section(doc, at.sec, error);
}

// The kept source can only give back its own format, so this uses the writers. HWP becomes HWPX,
// and anything else becomes HWP with compression on.
Bytes export_other_format(const Document& doc, std::vector<std::string>& left_out) {
  if (doc.format == Format::hwp) return write_hwpx(doc, &left_out);
  return write_hwp(doc, true, &left_out);
}

}  // namespace norvane::engines::hwp
