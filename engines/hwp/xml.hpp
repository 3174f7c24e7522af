#pragma once
// A small XML tree that keeps what it does not understand: unknown elements, attributes,
// comments and white space come back out where they were. DOCTYPE is refused.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane::engines::hwp {

struct XmlNode {
  enum class Kind { element, text, comment, instruction, cdata };
  Kind kind = Kind::element;
  std::string name;  // element name as written (with prefix), or instruction target
  std::string text;  // text, comment, CDATA or instruction content
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<std::unique_ptr<XmlNode>> children;

  // Name without its namespace prefix.
  std::string_view local() const;
  const std::string* attr(std::string_view name) const;
  void set_attr(std::string_view name, std::string value);
  XmlNode* child(std::string_view local_name) const;
  std::vector<XmlNode*> elements(std::string_view local_name = {}) const;
  // Concatenated text of the direct text children.
  std::string own_text() const;
  XmlNode& append_element(std::string name);
  void append_text(std::string value);
};

struct XmlLimits {
  std::size_t max_depth = 128;
  std::size_t max_nodes = 2'000'000;
};

// The document node holds the prolog, the root element and anything after it.
std::optional<XmlNode> parse_xml(std::string_view text, std::string& error,
                                 const XmlLimits& limits = {});
std::string write_xml(const XmlNode& document);
// Text escaped for an element (`attribute` false) or a double-quoted attribute value.
void append_escaped(std::string& out, std::string_view text, bool attribute);
XmlNode* root_element(const XmlNode& document);

}  // namespace norvane::engines::hwp
