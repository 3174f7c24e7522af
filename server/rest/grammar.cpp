/*
 * Parses query parameters by recursive descent. Each parse function puts its text under a Cursor,
 * which the helpers take by reference and move forward, and then calls expect_end() so that
 * leftover text is refused; an empty select list returns early. select_item() and select_list()
 * call each other for embedded relations, logic_item() and logic_group() for nested conditions,
 * and both pairs carry a depth that bounds the recursion. Malformed text leaves through fail() as
 * a 400.
 */
#include "grammar.hpp"

#include <array>
#include <cctype>
#include <utility>

#include "error.hpp"

namespace norvane::server::rest::grammar {
namespace {

// Read in both directions: operator_part() looks up the word, operator_name() the value. A new
// operator needs a row and a larger array size; a size above the number of rows would leave a null
// word that the comparison in operator_part() cannot take.
constexpr std::array<std::pair<const char*, Operator>, 25> kOperators{{
    {"eq", Operator::eq},       {"neq", Operator::neq},         {"gt", Operator::gt},
    {"gte", Operator::gte},     {"lt", Operator::lt},           {"lte", Operator::lte},
    {"like", Operator::like},   {"ilike", Operator::ilike},     {"match", Operator::match},
    {"imatch", Operator::imatch}, {"is", Operator::is},         {"isdistinct", Operator::isdistinct},
    {"in", Operator::in},       {"cs", Operator::cs},           {"cd", Operator::cd},
    {"ov", Operator::ov},       {"sl", Operator::sl},           {"sr", Operator::sr},
    {"nxl", Operator::nxl},     {"nxr", Operator::nxr},         {"adj", Operator::adj},
    {"fts", Operator::fts},     {"plfts", Operator::plfts},     {"phfts", Operator::phfts},
    {"wfts", Operator::wfts},
}};

// A pattern is compiled for every row it is matched against: a long one would let a single
// request hold a database connection for seconds.
constexpr std::size_t kMaxPatternCharacters = 300;

bool is_pattern(Operator op) {
  return op == Operator::like || op == Operator::ilike || op == Operator::match ||
         op == Operator::imatch;
}

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx): "é" is the bytes C3
// A9, and C3 alone is counted. The limit thus treats all scripts alike.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char ch : text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return count;
}

// Looks at both the single value and the list, because like(any).{...} puts its patterns in
// values. A pattern of 300 characters passes, one of 301 is refused.
void check_pattern_length(const Predicate& p) {
  if (!is_pattern(p.op)) return;
  bool too_long = characters(p.value) > kMaxPatternCharacters;
  for (const auto& value : p.values) too_long = too_long || characters(value) > kMaxPatternCharacters;
  if (too_long)
    fail(400, "PGRST100", "A filter pattern is too long",
         "like, ilike, match and imatch take at most " + std::to_string(kMaxPatternCharacters) +
             " characters");
}

bool is_fts(Operator op) {
  return op == Operator::fts || op == Operator::plfts || op == Operator::phfts || op == Operator::wfts;
}
bool takes_quantifier(Operator op) {
  switch (op) {
    case Operator::eq: case Operator::neq: case Operator::gt: case Operator::gte: case Operator::lt:
    case Operator::lte: case Operator::like: case Operator::ilike: case Operator::match:
    case Operator::imatch:
      return true;
    default:
      return false;
  }
}

// A cursor over one parameter's text; every failure names the parameter and the column.
class Cursor {
 public:
  Cursor(std::string_view text, std::string what) : text_(text), what_(std::move(what)) {}

  bool done() const { return pos_ >= text_.size(); }
  // Past the end this gives '\0', so callers can look ahead without a bounds check. Use done() to
  // test for the end, since the text may itself hold a zero byte.
  char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  bool at(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  bool take(std::string_view s) {
    if (!at(s)) return false;
    pos_ += s.size();
    return true;
  }
  void expect(std::string_view s) {
    if (!take(s)) error("expecting \"" + std::string(s) + "\"");
  }
  // Does not check the end: call it after peek() or done() has shown a character. A position
  // beyond the text would make substr() in at() throw std::out_of_range, which is not a RestError.
  char next() { return text_[pos_++]; }
  size_t pos() const { return pos_; }
  std::string_view rest() const { return text_.substr(pos_); }
  void skip_to_end() { pos_ = text_.size(); }

  [[noreturn]] void error(const std::string& expecting) const {
    // peek() is one byte, so part of a multi-byte character may be quoted here;
    // ApiError::to_json() replaces such bytes. The column counts bytes from 1: "foo.5" as a filter
    // fails after "foo" at column 4.
    std::string unexpected = done() ? "end of input" : "\"" + std::string(1, peek()) + "\"";
    fail(400, "PGRST100",
         "\"failed to parse " + what_ + " (" + std::string(text_) + ")\" (line 1, column " +
             std::to_string(pos_ + 1) + ")",
         "unexpected " + unexpected + " " + expecting);
  }

 private:
  std::string_view text_;
  std::string what_;
  size_t pos_ = 0;
};

// Bytes from 0x80 up are accepted, so non-ASCII names need no quotes. The dot is not a name
// character, which is how "a.eq.1" splits into column and operator.
bool name_char(const Cursor& c) {
  const auto ch = static_cast<unsigned char>(c.peek());
  if (ch >= 0x80 || std::isalnum(ch) || ch == '_' || ch == '$' || ch == ' ') return true;
  return ch == '-' && c.peek(1) != '>';  // "a-b" is a name, "a->b" a JSON step
}

std::string quoted(Cursor& c) {
  c.expect("\"");
  std::string out;
  while (!c.done() && c.peek() != '"') {
    if (c.peek() == '\\' && (c.peek(1) == '"' || c.peek(1) == '\\')) c.next();
    out += c.next();
  }
  c.expect("\"");
  return out;
}

std::string name(Cursor& c) {
  if (c.peek() == '"') return quoted(c);
  std::string out;
  while (!c.done() && name_char(c)) out += c.next();
  if (out.empty()) c.error("expecting a name");
  return out;
}

// "data->tags->>0" becomes the name data with two steps: the key tags, then index 0 taken as text.
Field field(Cursor& c) {
  Field f;
  f.name = name(c);
  while (c.at("->")) {
    c.take("->");
    JsonStep step;
    step.as_text = c.take(">");
    std::string key;
    // A minus sign is taken here if a digit follows, making ->-1 an index. Otherwise name() reads
    // it as part of a key.
    if (c.peek() == '-' && std::isdigit(static_cast<unsigned char>(c.peek(1)))) key += c.next();
    // Reads digits and stops: in "->0abc" the index is 0, and the leftover "abc" is refused by the
    // caller's next check.
    if (std::isdigit(static_cast<unsigned char>(c.peek()))) {
      while (std::isdigit(static_cast<unsigned char>(c.peek()))) key += c.next();
      step.is_index = true;
    } else {
      key = name(c);
    }
    step.key = std::move(key);
    f.json_path.push_back(std::move(step));
  }
  return f;
}

// Accepts lower-case letters, digits and underscores plus one optional "[]". Quotes, spaces and
// parentheses therefore cannot enter the type name: "numeric(10,2)" stops after "numeric" and the
// rest is refused.
std::string cast_type(Cursor& c) {
  std::string out;
  while (!c.done() && (std::islower(static_cast<unsigned char>(c.peek())) ||
                       std::isdigit(static_cast<unsigned char>(c.peek())) || c.peek() == '_'))
    out += c.next();
  if (out.empty()) c.error("expecting a type name");
  if (c.take("[]")) out += "[]";
  return out;
}

std::vector<SelectItem> select_list(Cursor& c, int depth);

SelectItem select_item(Cursor& c, int depth) {
  SelectItem item;
  if (c.take("*")) {
    item.kind = SelectItem::Kind::star;
    return item;
  }
  if (c.at("...")) c.error("expecting a column or relation (spread embedding is not supported)");
  Field first = field(c);
  // One colon marks an alias, two a cast: "label:title" renames the column, "title::text" converts
  // it. Without the second test the cast would be read as an alias.
  if (first.json_path.empty() && c.peek() == ':' && c.peek(1) != ':') {
    c.next();
    item.alias = first.name;
    first = field(c);
  }
  // "boss:owners!some_fkey!inner(name)" gives alias boss, relation owners, hint some_fkey and an
  // inner join.
  if (c.peek() == '!' || c.peek() == '(') {
    if (!first.json_path.empty()) c.error("expecting a relation name");
    item.kind = SelectItem::Kind::embed;
    item.relation = first.name;
    while (c.take("!")) {
      std::string word = name(c);
      // inner and left are taken as join words first, so neither can serve as a bare hint. One
      // hint is allowed; a second word reaches the error.
      if (word == "inner") item.join = JoinType::inner;
      else if (word == "left") item.join = JoinType::left;
      else if (item.hint.empty()) item.hint = word;
      else c.error("expecting \"(\"");
    }
    c.expect("(");
    // The top list has depth 0, so 17 nested embeds pass and the 18th is refused, keeping stack
    // use independent of the length of the request.
    if (depth > 16) c.error("embedding nested too deeply");
    // Empty parentheses are valid and leave children empty; select_list() itself needs at least
    // one item.
    if (c.peek() != ')') item.children = select_list(c, depth + 1);
    c.expect(")");
    return item;
  }
  item.kind = SelectItem::Kind::column;
  item.field = std::move(first);
  if (c.take("::")) item.cast = cast_type(c);
  return item;
}

std::vector<SelectItem> select_list(Cursor& c, int depth) {
  std::vector<SelectItem> items;
  items.push_back(select_item(c, depth));
  while (c.take(",")) items.push_back(select_item(c, depth));
  return items;
}

// Items of "(a,"b,c",d)" or "{a,b}" with double-quote escapes.
std::vector<std::string> list_values(Cursor& c, char open, char close) {
  c.expect(std::string(1, open));
  std::vector<std::string> values;
  // "()" is an empty list, while "(,)" yields two empty strings.
  if (c.take(std::string(1, close))) return values;
  while (true) {
    if (c.peek() == '"') {
      values.push_back(quoted(c));
    } else {
      std::string v;
      while (!c.done() && c.peek() != ',' && c.peek() != close) v += c.next();
      values.push_back(std::move(v));
    }
    // After an item the closing mark or a comma must follow. At the end of the text expect()
    // fails, which is what ends the loop for an unclosed list.
    if (c.take(std::string(1, close))) return values;
    c.expect(",");
  }
}

// Operator with its modifier and the '.' before the value.
Predicate operator_part(Cursor& c) {
  Predicate p;
  if (c.take("not.")) p.negated = true;
  std::string op;
  while (std::islower(static_cast<unsigned char>(c.peek()))) op += c.next();
  bool found = false;
  // The whole run of letters is compared, so "gte" is not mistaken for "gt" with a leftover "e".
  for (const auto& [word, value] : kOperators) {
    if (op == word) {
      p.op = value;
      found = true;
    }
  }
  if (!found) c.error("expecting an operator (eq, gt, like, in, is, cs, fts, ...)");
  if (c.peek() == '(') {
    c.next();
    std::string modifier;
    while (!c.done() && c.peek() != ')') modifier += c.next();
    c.expect(")");
    if (is_fts(p.op)) p.language = modifier;
    else if (takes_quantifier(p.op) && modifier == "any") p.quantifier = Quantifier::any;
    else if (takes_quantifier(p.op) && modifier == "all") p.quantifier = Quantifier::all;
    else c.error("expecting \"any\", \"all\" or a text-search configuration");
    // "fts()" is refused, whereas "fts" without parentheses passes and leaves language empty.
    if (is_fts(p.op) && p.language.empty()) c.error("expecting a text-search configuration");
  }
  c.expect(".");
  return p;
}

// Compares without regard to case. The cursor already stands after the value, so "is.maybe" is
// reported at column 9 as an unexpected end of input.
void check_is_value(Cursor& c, const std::string& value) {
  static const std::array<const char*, 5> allowed{"null", "not_null", "true", "false", "unknown"};
  std::string lower;
  for (char ch : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* a : allowed)
    if (lower == a) return;
  c.error("expecting null, not_null, true, false or unknown");
}

// The value part of a predicate; `inside_group` stops plain values at ',' and ')'.
void predicate_value(Cursor& c, Predicate& p, bool inside_group) {
  if (p.op == Operator::in) {
    p.values = list_values(c, '(', ')');
    return;
  }
  if (p.quantifier != Quantifier::none) {
    p.values = list_values(c, '{', '}');
    check_pattern_length(p);
    return;
  }
  // Outside a group the rest of the text is the value, commas and quotes included: "eq.a,b"
  // compares with "a,b".
  if (!inside_group) {
    p.value = std::string(c.rest());
    c.skip_to_end();
  } else if (c.peek() == '"') {
    p.value = quoted(c);
  } else {
    int depth = 0;
    while (!c.done()) {
      char ch = c.peek();
      // Commas and closing brackets end the value at depth 0, so in "tags.cs.{a,b},id.eq.1" the
      // value is "{a,b}". The test comes before the depth drops, which leaves the group's own ")"
      // for logic_group().
      if (depth == 0 && (ch == ',' || ch == ')')) break;
      if (ch == '{' || ch == '[' || ch == '(') ++depth;
      if ((ch == '}' || ch == ']' || ch == ')') && depth > 0) --depth;
      p.value += c.next();
    }
  }
  check_pattern_length(p);
  // Leaves one of the five allowed words in lower case, so later stages can compare it exactly.
  if (p.op == Operator::is) {
    check_is_value(c, p.value);
    std::string lower;
    for (char ch : p.value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    p.value = lower;
  }
}

Condition logic_group(Cursor& c, bool conjunction, bool negated, int depth);

Condition logic_item(Cursor& c, int depth) {
  bool negated = c.take("not.");
  // The bracket is part of the test, so a column named "and" or "or" can still be filtered, as in
  // "or.eq.1".
  if (c.at("and(")) {
    c.take("and");
    return logic_group(c, true, negated, depth + 1);
  }
  if (c.at("or(")) {
    c.take("or");
    return logic_group(c, false, negated, depth + 1);
  }
  Condition cond;
  cond.field = field(c);
  c.expect(".");
  cond.predicate = operator_part(c);
  // Flips rather than sets: in "not.a.not.eq.1" the two negations cancel out.
  if (negated) cond.predicate.negated = !cond.predicate.negated;
  predicate_value(c, cond.predicate, true);
  return cond;
}

Condition logic_group(Cursor& c, bool conjunction, bool negated, int depth) {
  // Starts at 0 and grows by one per nested group, so 33 levels pass, the outermost included.
  if (depth > 32) c.error("logic groups nested too deeply");
  Condition group;
  group.kind = Condition::Kind::group;
  group.conjunction = conjunction;
  group.negated = negated;
  c.expect("(");
  group.children.push_back(logic_item(c, depth));
  while (c.take(",")) group.children.push_back(logic_item(c, depth));
  c.expect(")");
  return group;
}

void expect_end(Cursor& c) {
  if (!c.done()) c.error("expecting end of input");
}

}  // namespace

const char* operator_name(Operator op) {
  for (const auto& [word, value] : kOperators)
    if (value == op) return word;
  return "?";
}

std::vector<SelectItem> parse_select(std::string_view text) {
  Cursor c(text, "select parameter");
  // An empty parameter gives no items; without this select_list() would refuse it for lack of a
  // name.
  if (text.empty()) return {};
  auto items = select_list(c, 0);
  expect_end(c);
  return items;
}

Predicate parse_predicate(std::string_view text) {
  Cursor c(text, "filter value");
  Predicate p = operator_part(c);
  predicate_value(c, p, false);
  // Matters for the list forms, which stop at their closing mark: "in.(1,2)x" is refused here.
  expect_end(c);
  return p;
}

Field parse_field(std::string_view text) {
  Cursor c(text, "column name");
  Field f = field(c);
  expect_end(c);
  return f;
}

Condition parse_logic(std::string_view text, bool conjunction, bool negated) {
  Cursor c(text, "logic tree");
  Condition group = logic_group(c, conjunction, negated, 0);
  expect_end(c);
  return group;
}

std::vector<OrderTerm> parse_order(std::string_view text) {
  Cursor c(text, "order");
  std::vector<OrderTerm> terms;
  do {
    OrderTerm term;
    term.field = field(c);
    // Both suffixes are optional but their order is fixed: "name.nullslast" passes with the
    // direction unspecified, while "name.nullslast.desc" leaves ".desc" over and is refused.
    if (c.take(".asc")) term.direction = Direction::asc;
    else if (c.take(".desc")) term.direction = Direction::desc;
    if (c.take(".nullsfirst")) term.nulls = NullsOrder::first;
    else if (c.take(".nullslast")) term.nulls = NullsOrder::last;
    terms.push_back(std::move(term));
  } while (c.take(","));
  expect_end(c);
  return terms;
}

// Needs at least one name, so empty text and a trailing comma are refused. Duplicates are kept as
// written.
std::vector<std::string> parse_column_list(std::string_view text, std::string_view parameter) {
  Cursor c(text, std::string(parameter) + " parameter");
  std::vector<std::string> names;
  do {
    names.push_back(name(c));
  } while (c.take(","));
  expect_end(c);
  return names;
}

}  // namespace norvane::server::rest::grammar
