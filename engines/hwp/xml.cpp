/*
 * Parses XML text into a tree of XmlNode and writes such a tree back as text. The parser makes one
 * pass over the input with a stack of open elements, adding each node to the element on top, and
 * stops at the first error. Text and attribute values are decoded on the way in and escaped again
 * on the way out, while comments, CDATA and instructions are carried as raw text. Lookups on the
 * tree go by name and see direct children only. Nodes are owned by their parent, so the pointers
 * handed out last only as long as the tree.
 */
#include "xml.hpp"

#include <algorithm>

#include "bytes.hpp"

namespace norvane::engines::hwp {

// For "a:b" this is "b". The view points into `name`, so it must not outlive or span a change of
// it.
std::string_view XmlNode::local() const {
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? std::string_view(name)
                                    : std::string_view(name).substr(colon + 1);
}

// Compares the full key, prefix included. The pointer goes stale once attributes are added.
const std::string* XmlNode::attr(std::string_view key) const {
  for (const auto& [k, v] : attrs)
    if (k == key) return &v;
  return nullptr;
}

// An existing attribute changes in place and so keeps its position when written; a new one goes
// last.
void XmlNode::set_attr(std::string_view key, std::string value) {
  for (auto& [k, v] : attrs)
    if (k == key) {
      v = std::move(value);
      return;
    }
  attrs.emplace_back(std::string(key), std::move(value));
}

XmlNode* XmlNode::child(std::string_view local_name) const {
  for (const auto& c : children)
    if (c->kind == Kind::element && c->local() == local_name) return c.get();
  return nullptr;
}

// An empty name selects all element children; text, comments and the like are left out.
std::vector<XmlNode*> XmlNode::elements(std::string_view local_name) const {
  std::vector<XmlNode*> out;
  for (const auto& c : children)
    if (c->kind == Kind::element && (local_name.empty() || c->local() == local_name))
      out.push_back(c.get());
  return out;
}

// Does not go down into child elements: "<a>x<b>y</b>z</a>" gives "xz".
std::string XmlNode::own_text() const {
  std::string out;
  for (const auto& c : children)
    if (c->kind == Kind::text || c->kind == Kind::cdata) out += c->text;
  return out;
}

// The reference survives later appends, because the list holds pointers and the node itself does
// not move.
XmlNode& XmlNode::append_element(std::string element_name) {
  auto node = std::make_unique<XmlNode>();
  node->name = std::move(element_name);
  children.push_back(std::move(node));
  return *children.back();
}

// Takes plain text, not markup: write_node escapes it, so an already escaped value would come out
// escaped twice.
void XmlNode::append_text(std::string value) {
  auto node = std::make_unique<XmlNode>();
  node->kind = Kind::text;
  node->text = std::move(value);
  children.push_back(std::move(node));
}

namespace {

// Good for one run, as the position, node count and error flag are not reset. It keeps a view and
// references, so the text, error string and limits must outlive it.
class Parser {
 public:
  Parser(std::string_view s, std::string& error, const XmlLimits& limits)
      : s_(s), error_(error), limits_(limits) {}

  std::optional<XmlNode> run() {
    XmlNode doc;
    // XML allows no control characters but tab and line ends, raw or as references.
    for (char c : s_)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
        return fail("XML has a control character");
    // The byte order mark is skipped, not stored, so write_xml does not put it back.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    // The document node sits at the bottom, so a size of 1 means no element is open. The raw
    // pointers stay valid because the nodes live on the heap while their parents' lists grow.
    std::vector<XmlNode*> stack{&doc};
    bool root_seen = false;
    while (i_ < s_.size()) {
      if (s_[i_] != '<') {
        const std::size_t lt = std::min(s_.find('<', i_), s_.size());
        std::string text;
        if (!decode(s_.substr(i_, lt - i_), text)) return std::nullopt;
        i_ = lt;
        // White space around the root is kept as a text node; anything else there is an error.
        if (stack.size() == 1 && text.find_first_not_of(" \t\r\n") != std::string::npos)
          return fail("XML has text outside its root element");
        add(stack.back(), XmlNode::Kind::text, std::move(text));
      } else if (starts("<?")) {
        const std::size_t end = s_.find("?>", i_ + 2);
        if (end == std::string::npos) return fail("XML instruction is not closed");
        std::string_view body = s_.substr(i_ + 2, end - i_ - 2);
        // Splits at the first white space: "<?xml version=\"1.0\"?>" has the target "xml" and the
        // content after one separator. Without white space the content is empty.
        const std::size_t space = std::min(body.find_first_of(" \t\r\n"), body.size());
        XmlNode& n = add(stack.back(), XmlNode::Kind::instruction,
                         std::string(body.substr(std::min(space + 1, body.size()))));
        n.name = std::string(body.substr(0, space));
        if (n.name.empty()) return fail("XML instruction has no target");
        i_ = end + 2;
      } else if (starts("<!--")) {
        // Searching past the four opening characters keeps "<!-->" from closing itself.
        const std::size_t end = s_.find("-->", i_ + 4);
        if (end == std::string::npos) return fail("XML comment is not closed");
        add(stack.back(), XmlNode::Kind::comment, std::string(s_.substr(i_ + 4, end - i_ - 4)));
        i_ = end + 3;
      } else if (starts("<![CDATA[")) {
        const std::size_t end = s_.find("]]>", i_ + 9);
        if (end == std::string::npos) return fail("XML CDATA section is not closed");
        add(stack.back(), XmlNode::Kind::cdata, std::string(s_.substr(i_ + 9, end - i_ - 9)));
        i_ = end + 3;
      } else if (starts("<!")) {
        // Must come after the comment and CDATA cases, which also begin with "<!". Any other
        // declaration ends here, so no document can define entities of its own.
        return fail("XML with a DOCTYPE is refused");
      } else if (starts("</")) {
        i_ += 2;
        const std::string name = read_name();
        skip_space();
        if (i_ >= s_.size() || s_[i_] != '>') return fail("XML end tag is malformed");
        ++i_;
        // The size test comes first, so a stray end tag can never pop the document node.
        if (stack.size() == 1 || stack.back()->name != name)
          return fail("XML end tag does not match");
        stack.pop_back();
      } else {
        ++i_;
        if (stack.size() == 1 && root_seen) return fail("XML has more than one root element");
        // The document counts in the stack: with a limit of 128, an element at depth 128 passes
        // and one at 129 fails.
        if (stack.size() > limits_.max_depth) return fail("XML nests too deep");
        XmlNode& n = add(stack.back(), XmlNode::Kind::element, {});
        n.name = read_name();
        if (n.name.empty()) return fail("XML element has no name");
        while (true) {
          skip_space();
          if (i_ >= s_.size()) return fail("XML start tag is not closed");
          // Leaves the closing characters unread; they decide below whether the element is opened
          // or already complete.
          if (s_[i_] == '>' || starts("/>")) break;
          std::string key = read_name();
          skip_space();
          // An empty key covers a stray slash, quote or '=', on which read_name would not advance.
          if (key.empty() || i_ >= s_.size() || s_[i_] != '=')
            return fail("XML attribute is malformed");
          ++i_;
          skip_space();
          if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
            return fail("XML attribute value is not quoted");
          const char quote = s_[i_++];
          // Only the same kind of quote ends the value, so the other kind may stand inside it.
          const std::size_t end = s_.find(quote, i_);
          if (end == std::string::npos) return fail("XML attribute value is not closed");
          std::string value;
          if (!decode(s_.substr(i_, end - i_), value)) return std::nullopt;
          if (n.attr(key)) return fail("XML attribute appears twice");
          n.attrs.emplace_back(std::move(key), std::move(value));
          i_ = end + 1;
        }
        if (stack.size() == 1) root_seen = true;
        if (s_[i_] == '>') {
          ++i_;
          stack.push_back(&n);
        } else {
          i_ += 2;
        }
      }
      // Catches the node limit, which `add` can flag but not return.
      if (!ok_) return std::nullopt;
    }
    if (stack.size() != 1) return fail("XML ends inside an element");
    if (!root_seen) return fail("XML has no root element");
    return doc;
  }

 private:
  bool starts(std::string_view p) const { return s_.substr(i_, p.size()) == p; }
  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
  }
  // Stops at white space or markup characters without checking which letters a name may use. The
  // result can be empty, which callers must test.
  std::string read_name() {
    const std::size_t start = i_;
    while (i_ < s_.size() &&
           std::string_view(" \t\r\n/>=<\"'").find(s_[i_]) == std::string_view::npos)
      ++i_;
    return std::string(s_.substr(start, i_ - start));
  }
  // Counts nodes of every kind, not just elements. Even past the limit it adds the node, so
  // callers get a valid reference before `run` sees the flag.
  XmlNode& add(XmlNode* parent, XmlNode::Kind kind, std::string text) {
    if (++nodes_ > limits_.max_nodes) fail("XML has too many nodes");
    auto n = std::make_unique<XmlNode>();
    n->kind = kind;
    n->text = std::move(text);
    parent->children.push_back(std::move(n));
    return *parent->children.back();
  }
  bool decode(std::string_view in, std::string& out) {
    out.reserve(in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
      // Fires for attribute values alone, since a text run already ends before the next '<'.
      if (in[k] == '<') return fail("XML has a stray '<'").has_value();
      if (in[k] != '&') {
        out.push_back(in[k]);
        continue;
      }
      const std::size_t semi = in.find(';', k);
      // Allows 11 characters between '&' and ';', enough for "#x10FFFF" and a few leading zeros.
      if (semi == std::string::npos || semi - k > 12)
        return fail("XML entity is malformed").has_value();
      const std::string_view ent = in.substr(k + 1, semi - k - 1);
      if (ent == "lt")
        out += '<';
      else if (ent == "gt")
        out += '>';
      else if (ent == "amp")
        out += '&';
      else if (ent == "quot")
        out += '"';
      else if (ent == "apos")
        out += '\'';
      else if (ent.size() > 1 && ent[0] == '#') {
        const bool hex = ent[1] == 'x' || ent[1] == 'X';
        std::uint32_t code = 0;
        const std::string_view digits = ent.substr(hex ? 2 : 1);
        if (digits.empty()) return fail("XML character reference is malformed").has_value();
        for (char c : digits) {
          int v = -1;
          if (c >= '0' && c <= '9')
            v = c - '0';
          else if (hex && c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
          else if (hex && c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
          if (v < 0) return fail("XML character reference is malformed").has_value();
          code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
          // Tested after each digit, so the value cannot overflow 32 bits however many digits
          // follow.
          if (code > 0x10FFFF) return fail("XML character reference is out of range").has_value();
        }
        // Refuses the control characters that `run` refuses in raw form, so a reference cannot
        // bring them in, and surrogates, which are not characters by themselves.
        if ((code < 0x20 && code != 9 && code != 10 && code != 13) ||
            (code >= 0xD800 && code < 0xE000) || code == 0xFFFE || code == 0xFFFF)
          return fail("XML character reference is out of range").has_value();
        std::u16string u;
        // utf16_to_utf8 takes UTF-16, so a code point above 0xFFFF has to be split into its pair
        // first.
        if (code >= 0x10000) {
          u.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
          u.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
          u.push_back(static_cast<char16_t>(code));
        }
        out += utf16_to_utf8(u);
      } else {
        return fail("XML uses an undeclared entity").has_value();
      }
      // Jumps to the semicolon and the loop steps over it. Decoded output is not read again, so
      // "&amp;lt;" becomes the text "&lt;" and not '<'.
      k = semi;
    }
    return true;
  }
  // Keeps the first message, as parsing may go a little further after the node limit is hit. The
  // empty result converts to any caller's failure value.
  std::optional<XmlNode> fail(const char* message) {
    if (ok_) error_ = message;
    ok_ = false;
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t i_ = 0, nodes_ = 0;
  bool ok_ = true;
  std::string& error_;
  const XmlLimits& limits_;
};

// Recurses once per level, so its stack use follows the tree's depth. Parsed trees are bounded by
// max_depth; trees built by hand are not.
void write_node(std::string& out, const XmlNode& n) {
  switch (n.kind) {
    case XmlNode::Kind::text:
      append_escaped(out, n.text, false);
      return;
    case XmlNode::Kind::comment:
      out += "<!--" + n.text + "-->";
      return;
    case XmlNode::Kind::cdata:
      out += "<![CDATA[" + n.text + "]]>";
      return;
    case XmlNode::Kind::instruction:
      out += "<?" + n.name + (n.text.empty() ? "" : " " + n.text) + "?>";
      return;
    case XmlNode::Kind::element:
      break;
  }
  out += '<';
  out += n.name;
  for (const auto& [k, v] : n.attrs) {
    out += ' ';
    out += k;
    out += "=\"";
    append_escaped(out, v, true);
    out += '"';
  }
  // An element read as "<a></a>" has no children and so comes out as "<a/>".
  if (n.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const auto& c : n.children) write_node(out, *c);
  out += "</";
  out += n.name;
  out += '>';
}

}  // namespace

void append_escaped(std::string& out, std::string_view s, bool attribute) {
  for (char c : s) {
    const char* entity = nullptr;
    switch (c) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      // XML parsers turn a raw carriage return into a line feed, so it is written as a reference
      // in both places. In attributes they also turn line feeds and tabs into spaces, hence the
      // two cases below.
      case '\r':
        entity = "&#13;";
        break;
      case '"':
        entity = attribute ? "&quot;" : nullptr;
        break;
      case '\n':
        entity = attribute ? "&#10;" : nullptr;
        break;
      case '\t':
        entity = attribute ? "&#9;" : nullptr;
        break;
      default:
        break;
    }
    if (entity)
      out += entity;
    else
      out += c;
  }
}

std::optional<XmlNode> parse_xml(std::string_view text, std::string& error,
                                 const XmlLimits& limits) {
  return Parser(text, error, limits).run();
}

// The document node has no tag of its own, so only its children are written.
std::string write_xml(const XmlNode& document) {
  std::string out;
  for (const auto& c : document.children) write_node(out, *c);
  return out;
}

// Skips instructions, comments and white space before the root; null if there is no element.
XmlNode* root_element(const XmlNode& document) {
  for (const auto& c : document.children)
    if (c->kind == XmlNode::Kind::element) return c.get();
  return nullptr;
}

}  // namespace norvane::engines::hwp
