/*
 * Turns free text into floor codes, dropping whatever names no floor. parse_floor_codes cuts the
 * text at separators and hands each token to parse_floor_token, which tries a ready code first,
 * then the Korean basement and storey words, then fixed roof and penthouse names. is_floor_code
 * decides what is valid, both for parsed numbers and in normalize_floor_codes, which removes
 * duplicates and sorts. Unreadable text raises no error and just gives fewer codes.
 */
#include "ax/floor_codes.hpp"

#include <algorithm>
#include <array>

namespace norvane::server::ax {

namespace {

constexpr int kMaxBasement = 5;
constexpr int kMaxAbove = 60;

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Basements are negative, so B2 (-2) comes before B1 (-1) and 1F (1), and RF and PH stay above
// 60F. Call it on valid codes only: std::stoi throws on something like BX.
int sort_key(const std::string& code) {
  if (code == "RF") return 1000;
  if (code == "PH") return 1001;
  if (code.starts_with('B')) return -std::stoi(code.substr(1));
  if (code.ends_with('F')) return std::stoi(code.substr(0, code.size() - 1));
  return 2000;
}

// One or two digits as a floor number; leading zeros dropped.
std::optional<int> floor_number(std::string_view digits) {
  // Zero passes here and is refused later, as neither B0 nor 0F is a floor code.
  if (digits.size() < 1 || digits.size() > 2 || !all_digits(digits)) return std::nullopt;
  return std::stoi(std::string(digits));
}

std::optional<std::string> code_if_valid(std::string code) {
  if (is_floor_code(code)) return code;
  return std::nullopt;
}

std::string strip_suffix(std::string_view text, std::string_view suffix) {
  if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return std::string(text);
}

}  // namespace

bool is_floor_code(std::string_view code) {
  if (code == "RF" || code == "PH") return true;
  // Only one digit is read, so kMaxBasement has to stay below 10.
  if (code.size() == 2 && code[0] == 'B') return code[1] >= '1' && code[1] - '0' <= kMaxBasement;
  if (code.size() >= 2 && code.size() <= 3 && code.back() == 'F') {
    auto digits = code.substr(0, code.size() - 1);
    // Refusing a leading zero leaves each floor one spelling, so comparing strings finds
    // duplicates.
    if (!all_digits(digits) || digits[0] == '0') return false;
    return std::stoi(std::string(digits)) <= kMaxAbove;
  }
  return false;
}

std::optional<std::string> parse_floor_token(std::string_view raw) {
  std::string token;
  for (char c : raw)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') token += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (token.empty()) return std::nullopt;
  if (is_floor_code(token)) return token;
  static const std::string basement = "지하", above = "지상", floor = "층";
  // The closing 층 is optional here: 지하2 and 지하2층 both give B2, while 지하7 exceeds kMaxBasement and
  // gives nothing.
  if (token.starts_with(basement)) {
    auto number = floor_number(strip_suffix(std::string_view(token).substr(basement.size()), floor));
    if (number) return code_if_valid("B" + std::to_string(*number));
    return std::nullopt;
  }
  // 지붕층 also ends in 층 but holds no number, so it falls through to the name lists below.
  if (token.ends_with(floor)) {
    std::string_view digits = std::string_view(token).substr(0, token.size() - floor.size());
    if (digits.starts_with(above)) digits.remove_prefix(above.size());
    if (auto number = floor_number(digits)) return code_if_valid(std::to_string(*number) + "F");
  }
  static const std::array<std::string_view, 4> roof = {"지붕", "지붕층", "옥상", "ROOF"};
  static const std::array<std::string_view, 4> penthouse = {"옥탑", "옥탑층", "옥탑지붕", "PENTHOUSE"};
  if (std::find(roof.begin(), roof.end(), token) != roof.end()) return "RF";
  if (std::find(penthouse.begin(), penthouse.end(), token) != penthouse.end()) return "PH";
  return std::nullopt;
}

std::vector<std::string> normalize_floor_codes(std::vector<std::string> codes) {
  std::vector<std::string> out;
  for (auto& code : codes)
    if (is_floor_code(code) && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(std::move(code));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return sort_key(a) < sort_key(b); });
  return out;
}

std::vector<std::string> parse_floor_codes(std::string_view text) {
  // Separators: comma, full-width comma, middle dot, slash and white space (also the
  // no-break and ideographic spaces).
  static const std::array<std::string_view, 9> separators = {",", "\xEF\xBC\x8C", "\xC2\xB7", "/", " ", "\t", "\n", "\xC2\xA0", "\xE3\x80\x80"};
  std::vector<std::string> codes;
  std::string token;
  auto flush = [&] {
    if (auto code = parse_floor_token(token)) codes.push_back(*code);
    token.clear();
  };
  // A space ends a token, so 지하 1층 is read as 1F; such words have to be joined beforehand.
  for (std::size_t i = 0; i < text.size();) {
    bool separated = false;
    for (auto separator : separators)
      if (text.substr(i, separator.size()) == separator) {
        flush();
        i += separator.size();
        separated = true;
        break;
      }
    if (!separated) token += text[i++];
  }
  // The last token has no separator after it.
  flush();
  return normalize_floor_codes(std::move(codes));
}

}  // namespace norvane::server::ax
