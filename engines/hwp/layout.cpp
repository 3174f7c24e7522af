/*
 * Places a document on pages as text runs, images and table boxes, and answers questions about
 * line breaks, column widths and paragraph positions. One Layouter takes each paragraph through a
 * Cursor, which hands out vertical space: the body's cursor opens new pages, a cell's only moves
 * down. Cells go through the same paragraph code more than once, first with a cursor that has no
 * page to find row heights, then to be drawn, so nothing may be emitted or numbered without a
 * page. Positions stay in document units until px converts them for output.
 */
#include "layout.hpp"

#include <algorithm>
#include <cmath>

namespace norvane::engines::hwp {

namespace {

// In document units, like character heights. The cell margins apply on both sides, so content is
// 1020 narrower than its cell and a row is at least 282 taller than the content.
constexpr double kCellMarginX = 510, kCellMarginY = 141, kTabStop = 4000;

#include "hwp_font_widths.inc"

// Advance widths in em, from the font we ship: its own widths for Latin text, its Hangul
// width for everything set full-width.
double em_width(char16_t c) {
  if (c == 0xA0) c = u' ';
  // The table starts at the space character and holds thousandths of an em: 'A' (0x41) reads entry
  // 33. Everything outside 0x20 to 0xFF takes the full width.
  if (c >= 0x20 && c < 0x100) return kLatinWidths[c - 0x20] / 1000.0;
  return kFullWidth / 1000.0;
}

// An id out of range falls back to shape 0, so the document must have at least one character
// shape. para_shape asks the same of the paragraph shapes.
const CharShape& char_shape(const Document& doc, std::uint32_t id) {
  return doc.char_shapes[id < doc.char_shapes.size() ? id : 0];
}

const ParaShape& para_shape(const Document& doc, std::uint16_t id) {
  return doc.para_shapes[id < doc.para_shapes.size() ? id : 0];
}

// The last run that starts at or before the unit wins, which relies on runs being in text order.
// With runs at 0 and 5, unit 4 has the first shape and unit 5 the second. A position before the
// first run takes that run's shape; without runs it is 0.
std::uint32_t shape_at(const Para& p, std::size_t i) {
  std::uint32_t shape = p.runs.empty() ? 0 : p.runs[0].shape;
  for (const CharRun& r : p.runs)
    if (r.pos <= i) shape = r.shape;
  return shape;
}

// A half-open range of UTF-16 units in the paragraph text. A line feed belongs to the line it
// ends.
struct Line {
  std::size_t start = 0, end = 0;
  double height = 1000, spacing = 600, baseline = 850;
};

double advance(const Document& doc, char16_t c, std::uint32_t shape, double x) {
  // A tab reaches to the next multiple of the stop: at x = 5000 it is 3000 wide and ends at 8000.
  // Exactly on a stop it takes a full 4000.
  if (c == u'\t') return kTabStop - std::fmod(x, kTabStop);
  if (c == u'\n') return 0;
  return em_width(c) * char_shape(doc, shape).height;
}

double char_advance(const Document& doc, const Para& p, std::size_t i, double x) {
  return advance(doc, p.text[i], shape_at(p, i), x);
}

// The tallest character sets the line height; a line without characters uses the shape at its
// start, so an empty paragraph still takes up space. Spacing is what the percentage adds beyond
// 100: a height of 1000 at 160 percent gives 600. Below 100 it turns negative, and callers count
// that as zero when they move down.
void finish_line(const Document& doc, const Para& p, Line& line) {
  double h = 0;
  for (std::size_t i = line.start; i < line.end; ++i)
    h = std::max<double>(h, char_shape(doc, shape_at(p, i)).height);
  if (h == 0) h = char_shape(doc, shape_at(p, line.start)).height;
  line.height = h;
  line.spacing = h * (para_shape(doc, p.para_shape).line_spacing - 100) / 100.0;
  line.baseline = h * 0.85;
}

// Stored lines are used only if they start at 0, rise strictly and stay within the text. Otherwise
// the ranges built from them would lose or repeat text, or run past its end.
bool segs_usable(const Para& p) {
  if (p.segs.empty() || p.segs[0].text_start != 0) return false;
  for (std::size_t i = 1; i < p.segs.size(); ++i)
    if (p.segs[i].text_start <= p.segs[i - 1].text_start || p.segs[i].text_start > p.text.size())
      return false;
  return true;
}

std::vector<Line> break_lines(const Document& doc, const Para& p, double width) {
  std::vector<Line> lines;
  // Usable stored lines are taken as they are and the given width plays no part. A caller that
  // needs fresh breaks has to clear them first, as line_segs_for does.
  if (segs_usable(p)) {
    for (std::size_t k = 0; k < p.segs.size(); ++k) {
      Line l;
      l.start = p.segs[k].text_start;
      l.end = k + 1 < p.segs.size() ? p.segs[k + 1].text_start : p.text.size();
      l.height = std::max(1, p.segs[k].line_height);
      l.spacing = p.segs[k].spacing;
      l.baseline = p.segs[k].baseline;
      lines.push_back(l);
    }
    return lines;
  }
  const ParaShape& ps = para_shape(doc, p.para_shape);
  std::size_t i = 0;
  // The body runs once even for empty text, which gives an empty paragraph its one line.
  do {
    Line l;
    l.start = i;
    double x = lines.empty() ? std::max(0, ps.indent) : 0;
    std::size_t last_space = std::string::npos;
    std::size_t j = i;
    while (j < p.text.size()) {
      if (p.text[j] == u'\n') {
        ++j;
        break;
      }
      const double w = char_advance(doc, p, j, x);
      // The j > i test puts at least one character on every line, so the loop advances even when
      // the width is smaller than a character. The break goes after the last space if there is
      // one, else before the character that did not fit: in "ab cd" with no room for the d, the
      // lines are "ab " and "cd".
      if (x + w > width && j > i) {
        if (last_space != std::string::npos) j = last_space + 1;
        break;
      }
      x += w;
      if (p.text[j] == u' ') last_space = j;
      ++j;
    }
    l.end = j;
    finish_line(doc, p, l);
    lines.push_back(l);
    i = j;
  } while (i < p.text.size());
  return lines;
}

// Where the next unit of a flow goes: the body breaks pages, a cell does not.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual double reserve(double height) = 0;  // top of a unit of that height
  virtual PageLayout* page() = 0;             // null while only measuring
};

// Never changes page. With a null page it only measures, and y() then gives the height used.
class BoxCursor : public Cursor {
 public:
  BoxCursor(double top, PageLayout* page) : y_(top), page_(page) {}
  double reserve(double height) override {
    const double top = y_;
    y_ += height;
    return top;
  }
  PageLayout* page() override { return page_; }
  double y() const { return y_; }

 private:
  double y_;
  PageLayout* page_;
};

// Where an emitted item comes from. Inside a table, para is still the index of the body paragraph
// and path leads from there to the cell's paragraph.
struct Where {
  std::size_t sec = 0, para = 0;
  CellPath path;
};

class Layouter {
 public:
  Layouter(const Document& doc) : doc_(doc) {}

  // Goes down in a fixed order: space before, controls, text lines, space after. Each reserve is a
  // unit of its own, so a page break can fall between any two of them. The page must be asked for
  // after reserve, since reserve may have opened a new one.
  void para(const Para& p, const Where& at, double x, double width, Cursor& cur) {
    const ParaShape& ps = para_shape(doc_, p.para_shape);
    if (ps.before > 0) cur.reserve(ps.before);
    for (std::size_t k = 0; k < p.controls.size(); ++k) {
      const Control& c = p.controls[k];
      if (c.kind == Control::Kind::table) {
        table(c, at, k, x + ps.left, width - ps.left - ps.right, cur);
      } else if (c.kind == Control::Kind::picture) {
        const double top = cur.reserve(c.height);
        if (PageLayout* page = cur.page())
          page->images.push_back({at.sec, at.para, k, at.path, c.picture.bin_id, px(x + ps.left),
                                  px(top), px(c.width), px(c.height)});
      }
    }
    const double text_width = std::max(1.0, width - ps.left - ps.right);
    // A paragraph that only carries controls gets no text line below them; an entirely empty one
    // does.
    const bool controls_only = p.text.empty() && !p.controls.empty();
    if (!controls_only)
      for (const Line& line : break_lines(doc_, p, text_width)) {
        const double top = cur.reserve(line.height + std::max(0.0, line.spacing));
        if (PageLayout* page = cur.page())
          emit_line(p, at, line, x + ps.left, text_width, top, *page);
      }
    if (ps.after > 0) cur.reserve(ps.after);
  }

  std::vector<int>* page_marks = nullptr;
  // Numbers the drawn tables through the whole document. Measuring does not advance it, so the
  // numbers do not depend on how often a cell is measured.
  int next_table = 0;

 private:
  static double px(double units) { return units / kUnitsPerPixel; }

  // Splits the line into runs of one character shape each, as a run carries a single shape.
  void emit_line(const Para& p, const Where& at, const Line& line, double x0, double width,
                 double top, PageLayout& page) {
    const ParaShape& ps = para_shape(doc_, p.para_shape);
    double x = x0 + (line.start == 0 ? std::max(0, ps.indent) : 0);
    // Right and centred lines are measured first and then shifted; the first-line indent is not
    // applied to them. With a width of 10000 and 4000 used, the shift is 6000 for right and 3000
    // for centre. A line wider than its space stays at the left edge.
    if (ps.align == 2 || ps.align == 3) {
      double used = 0;
      for (std::size_t i = line.start; i < line.end; ++i) used += char_advance(doc_, p, i, used);
      x = x0 + std::max(0.0, ps.align == 2 ? width - used : (width - used) / 2);
    }
    const std::u16string_view text(p.text);
    double pen = 0;
    std::size_t i = line.start;
    while (i < line.end) {
      const std::uint32_t shape = shape_at(p, i);
      std::size_t end = i + 1;
      while (end < line.end && shape_at(p, end) == shape) ++end;
      TextRun run{at.sec,  at.para, at.path,         px(x + pen),
                  px(top), 0,       px(line.height), px(top + line.baseline),
                  {},      shape};
      const double start = pen;
      // Whole pieces between line feeds: appending a character at a time is a call each in
      // the WebAssembly build.
      for (std::size_t from = i; from < end;) {
        // find may return npos or a feed beyond this run; the minimum caps both at end, and feed +
        // 1 then stops the loop.
        const std::size_t feed = std::min(end, text.find(u'\n', from));
        run.text.append(text.substr(from, feed - from));
        from = feed + 1;
      }
      for (; i < end; ++i) pen += advance(doc_, text[i], shape, pen);
      run.w = px(pen - start);
      // A run made only of line feeds has no text and is left out.
      if (!run.text.empty()) page.runs.push_back(std::move(run));
    }
  }

  // A dry run of the drawing code with no page. Nested tables are measured the same way, so inner
  // cells are laid out again for each level around them.
  double content_height(const Cell& cell, const Where& at, double width) {
    BoxCursor measure(0, nullptr);
    for (const Para& p : cell.paras) para(p, at, 0, width, measure);
    return measure.y();
  }

  void table(const Control& c, const Where& at, std::size_t control, double x, double avail,
             Cursor& cur) {
    const Table& t = c.table;
    // Besides having nothing to draw, such a table would divide by zero in the column width below.
    if (t.rows == 0 || t.cols == 0) return;
    std::vector<double> col_w(t.cols, 0), row_h(t.rows, 0);
    const double fallback = (c.width > 0 ? c.width : avail) / t.cols;
    // Only cells one column wide say how wide a column is, and the widest wins. Columns without
    // one take an even share: 12000 over 3 columns gives 4000.
    for (const Cell& cell : t.cells)
      if (cell.col_span == 1 && cell.col < t.cols && cell.width > 0)
        col_w[cell.col] = std::max<double>(col_w[cell.col], cell.width);
    for (double& w : col_w)
      if (w <= 0) w = fallback;
    // Left edges of the columns plus the right edge of the table, so a span's width is a
    // difference of two entries. Widths 3000 and 5000 give 0, 3000, 8000.
    std::vector<double> col_x(t.cols + 1, 0);
    for (std::size_t k = 0; k < t.cols; ++k) col_x[k + 1] = col_x[k] + col_w[k];
    auto span_width = [&](const Cell& cell) {
      const std::size_t end = std::min<std::size_t>(t.cols, cell.col + cell.col_span);
      return col_x[end] - col_x[std::min<std::size_t>(cell.col, t.cols)];
    };
    // Rows grow until each cell fits. What a spanning cell lacks goes to its last row: two rows of
    // 1000 and a cell that needs 2600 make the second row 1600. The margins taken off here must
    // match those used for drawing below, or the text would wrap differently from how it was
    // measured.
    for (const Cell& cell : t.cells) {
      if (cell.row >= t.rows) continue;
      const double need = std::max<double>(
          cell.height,
          content_height(cell, at, span_width(cell) - 2 * kCellMarginX) + 2 * kCellMarginY);
      const std::size_t last = std::min<std::size_t>(t.rows, cell.row + cell.row_span) - 1;
      double have = 0;
      for (std::size_t r = cell.row; r <= last; ++r) have += row_h[r];
      if (need > have) row_h[last] += need - have;
    }
    const int stable = cur.page() ? next_table++ : -1;
    // An index, not a pointer: nested tables add boxes to the same page while this one grows.
    std::size_t box = 0;
    PageLayout* box_page = nullptr;
    for (std::uint16_t r = 0; r < t.rows; ++r) {
      // A row is reserved as one unit, so a table breaks between rows and never inside one.
      const double top = cur.reserve(row_h[r]);
      PageLayout* page = cur.page();
      if (!page) continue;
      // A table that continues on another page gets a new box there. The boxes share the number
      // and the full row and column counts, which lets them be recognized as one table.
      if (page != box_page) {
        page->tables.push_back({at.sec,
                                at.para,
                                control,
                                at.path,
                                stable,
                                t.rows,
                                t.cols,
                                px(x),
                                px(top),
                                px(col_x[t.cols]),
                                0,
                                {}});
        box = page->tables.size() - 1;
        box_page = page;
      }
      // Stretches the box to the bottom of the latest row on this page.
      page->tables[box].h = px(top + row_h[r]) - page->tables[box].y;
      for (std::size_t ci = 0; ci < t.cells.size(); ++ci) {
        const Cell& cell = t.cells[ci];
        if (cell.row != r) continue;
        double h = 0;
        for (std::size_t k = r; k < std::min<std::size_t>(t.rows, r + cell.row_span); ++k)
          h += row_h[k];
        const double cx = x + col_x[std::min<std::size_t>(cell.col, t.cols)];
        page->tables[box].cells.push_back({ci, cell.row, cell.col, cell.row_span, cell.col_span,
                                           cell.border_fill, px(cx), px(top), px(span_width(cell)),
                                           px(h)});
        // Tied to the page of the row, so the cell's content cannot move to another page.
        BoxCursor inside(top + kCellMarginY, page);
        for (std::size_t k = 0; k < cell.paras.size(); ++k) {
          Where in = at;
          // Adds control, cell and paragraph index, the same three that walk follows to find this
          // paragraph again.
          in.path.push_back({control, ci, k});
          para(cell.paras[k], in, cx + kCellMarginX, span_width(cell) - 2 * kCellMarginX, inside);
        }
      }
    }
  }

  const Document& doc_;
};

class BodyCursor : public Cursor {
 public:
  // Opening a page here makes every section start on a new one, even a section without paragraphs.
  BodyCursor(DocumentLayout& out, std::size_t sec, const PageDef& page)
      : out_(out), sec_(sec), def_(page) {
    new_page();
  }
  double reserve(double height) override {
    // used_ keeps a unit taller than the page from leaving a blank page: on a fresh page it is
    // placed anyway and runs over the bottom.
    if (y_ + height > bottom_ && used_) new_page();
    const double top = y_;
    y_ += height;
    used_ = true;
    return top;
  }
  // Looked up by index each time because adding a page can move the vector's elements. A pointer
  // from here must not be kept across a reserve on this cursor.
  PageLayout* page() override { return &out_.pages[index_]; }
  // Does nothing on an untouched page, so a break at the start of a section adds no blank one.
  void break_page() {
    if (used_) new_page();
  }
  int page_index() const { return static_cast<int>(index_); }
  double left() const { return def_.left + def_.gutter; }
  double width() const { return def_.width - def_.left - def_.right - def_.gutter; }

 private:
  void new_page() {
    PageLayout page;
    page.sec = sec_;
    page.width = std::round(def_.width / kUnitsPerPixel);
    page.height = std::round(def_.height / kUnitsPerPixel);
    out_.pages.push_back(std::move(page));
    index_ = out_.pages.size() - 1;
    // The body lies between the top margin plus header and the bottom margin plus footer.
    y_ = def_.top + def_.header;
    bottom_ = def_.height - def_.bottom - def_.footer;
    used_ = false;
  }
  DocumentLayout& out_;
  std::size_t sec_, index_ = 0;
  PageDef def_;
  double y_ = 0, bottom_ = 0;
  bool used_ = false;
};

// Each step picks a control, a cell in it and a paragraph in that cell, until the path is used up.
// An index out of range, or a control that is not a table, gives null.
const Para* walk(const std::vector<Para>& paras, std::size_t index, const CellPath& path,
                 std::size_t step) {
  if (index >= paras.size()) return nullptr;
  const Para& p = paras[index];
  if (step == path.size()) return &p;
  const PathStep& s = path[step];
  if (s.control >= p.controls.size() || p.controls[s.control].kind != Control::Kind::table)
    return nullptr;
  const Table& t = p.controls[s.control].table;
  if (s.cell >= t.cells.size()) return nullptr;
  return walk(t.cells[s.cell].paras, s.para, path, step + 1);
}

}  // namespace

DocumentLayout layout_document(const Document& doc) {
  DocumentLayout out;
  Layouter layouter(doc);
  for (std::size_t s = 0; s < doc.sections.size(); ++s) {
    const Section& section = doc.sections[s];
    BodyCursor cur(out, s, section.page);
    out.page_of_para.emplace_back(section.paras.size(), -1);
    for (std::size_t i = 0; i < section.paras.size(); ++i) {
      const Para& p = section.paras[i];
      if (p.page_break) cur.break_page();
      // Read after a forced break, so before - 1 is the page the cursor is on. It serves below for
      // a paragraph that reserves nothing.
      const std::size_t before = out.pages.size();
      Where at{s, i, {}};
      // The paragraph's page is the one its first unit lands on.
      struct Marking : Cursor {
        BodyCursor& body;
        int first = -1;
        explicit Marking(BodyCursor& b) : body(b) {}
        // The page index is read after reserving, because the first unit may itself open a new
        // page.
        double reserve(double h) override {
          const double top = body.reserve(h);
          if (first < 0) first = body.page_index();
          return top;
        }
        PageLayout* page() override { return body.page(); }
      } marking(cur);
      layouter.para(p, at, cur.left(), cur.width(), marking);
      out.page_of_para[s][i] = marking.first >= 0 ? marking.first : static_cast<int>(before) - 1;
    }
  }
  return out;
}

// Works on a copy without stored lines, since break_lines would otherwise hand those back instead
// of measuring.
std::vector<LineSeg> line_segs_for(const Document& doc, const Para& para, std::int32_t width) {
  Para fresh = para;
  fresh.segs.clear();
  std::vector<LineSeg> out;
  double y = 0;
  for (const Line& l : break_lines(doc, fresh, std::max(1, width))) {
    LineSeg s;
    s.text_start = static_cast<std::uint32_t>(l.start);
    s.vert_pos = static_cast<std::int32_t>(y);
    s.line_height = static_cast<std::int32_t>(l.height);
    s.text_height = static_cast<std::int32_t>(l.height);
    s.baseline = static_cast<std::int32_t>(l.baseline);
    s.spacing = static_cast<std::int32_t>(l.spacing);
    s.width = width;
    out.push_back(s);
    // Vertical positions count from the top of the paragraph: lines of height 1000 with spacing
    // 600 start at 0, 1600 and 3200.
    y += l.height + std::max(0.0, l.spacing);
  }
  return out;
}

// An empty path means the body paragraph itself. The pointer leads into the document and is lost
// when its paragraphs are rearranged.
const Para* para_at(const Document& doc, std::size_t sec, std::size_t para, const CellPath& path) {
  if (sec >= doc.sections.size()) return nullptr;
  return walk(doc.sections[sec].paras, para, path, 0);
}

// Narrows the page's body width step by step along the path, taking off paragraph margins and cell
// margins at each level. 0 means the place does not exist; a place that is found gives at least 1.
std::int32_t column_width(const Document& doc, std::size_t sec, std::size_t para,
                          const CellPath& path) {
  if (sec >= doc.sections.size()) return 0;
  const PageDef& page = doc.sections[sec].page;
  double width = page.width - page.left - page.right - page.gutter;
  const std::vector<Para>* paras = &doc.sections[sec].paras;
  std::size_t index = para;
  for (const PathStep& s : path) {
    if (index >= paras->size()) return 0;
    const Para& p = (*paras)[index];
    const ParaShape& ps = para_shape(doc, p.para_shape);
    width -= ps.left + ps.right;
    if (s.control >= p.controls.size()) return 0;
    const Control& c = p.controls[s.control];
    if (s.cell >= c.table.cells.size()) return 0;
    const Cell& cell = c.table.cells[s.cell];
    // For a cell without a width: an even share of the table times the columns it spans. 12000
    // over 3 columns with a span of 2 gives 8000, and 6980 once the margins are off.
    const double fallback =
        (c.width > 0 ? c.width : width) / std::max<int>(1, c.table.cols) * cell.col_span;
    width = (cell.width > 0 ? cell.width : fallback) - 2 * kCellMarginX;
    paras = &cell.paras;
    index = s.para;
  }
  if (index >= paras->size()) return 0;
  const ParaShape& ps = para_shape(doc, (*paras)[index].para_shape);
  return static_cast<std::int32_t>(std::max(1.0, width - ps.left - ps.right));
}

}  // namespace norvane::engines::hwp
