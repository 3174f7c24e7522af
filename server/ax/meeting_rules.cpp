/*
 * Turns meeting minutes into proposals by fixed rules, without keeping state between calls.
 * extract_minutes decodes the body and cuts it into sentences, and kind_of drops those without a
 * cue word. Each remaining sentence is compared with the titles already kept, then searched for an
 * assignee, a due date and a sheet number, and last matched against existing records. Text is
 * handled as code points where letters are counted or cut, and as UTF-8 where words and patterns
 * are searched, so decode and encode sit between the steps.
 */
#include "ax/meeting_rules.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <regex>
#include <set>

namespace norvane::server::ax {

namespace {

std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start a
    // character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text is skipped a byte at a time, so text[i + k] below
    // stays in range. The added 1 lets a plain ASCII byte at the very end through.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
      ++i;  // a stray byte is skipped
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. For EA B0 80 that is 0xA, then 0x2B0, then 0xAC00 (가).
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// A newline is left out because sentences_of treats it as a cut of its own. 0x3000 is the
// ideographic space, 0xA0 the no-break space.
bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == 0x3000 || c == 0xA0; }
// Whole syllables only; single consonants and vowels lie outside this range.
bool is_hangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::u32string trimmed(std::u32string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && is_space(text[start])) ++start;
  while (end > start && is_space(text[end - 1])) --end;
  return std::u32string(text.substr(start, end - start));
}

// List marks and numbering before a sentence: "-", "•", "1.", "2)", "(3)", "가.".
std::u32string without_list_mark(std::u32string text) {
  static const std::u32string marks = U"-*•·○●◦▶▷►□■◆◇※>–—";
  for (;;) {
    // Repeats until nothing more comes off, so "- 1. " loses both the dash and the number.
    text = trimmed(text);
    if (text.empty()) return text;
    if (marks.find(text[0]) != std::u32string::npos) {
      text.erase(0, 1);
      continue;
    }
    // Accepts digits or one leading Hangul syllable, with or without an opening bracket, and only
    // when the closing mark is followed by a space or the end. "(3) 방수" loses three letters, while
    // "3.5" stays whole.
    std::size_t i = text[0] == U'(' ? 1 : 0, j = i;
    while (j < text.size() && (is_digit(text[j]) || (j == i && is_hangul(text[j])))) ++j;
    if (j > i && j < text.size() && (text[j] == U'.' || text[j] == U')') && (j + 1 == text.size() || is_space(text[j + 1]))) {
      text.erase(0, j + 1);
      continue;
    }
    return text;
  }
}

// Lines, cut further at a full stop that ends a sentence (not inside numbers or dates).
std::vector<std::u32string> sentences_of(std::string_view body) {
  std::vector<std::u32string> out;
  std::u32string current;
  // A line of nothing but marks or spaces comes back empty and adds no sentence.
  auto flush = [&] {
    auto sentence = without_list_mark(current);
    if (!sentence.empty()) out.push_back(sentence);
    current.clear();
  };
  auto text = decode(body);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'\n') {
      flush();
      continue;
    }
    current.push_back(c);
    // The stop is already in current, so a size of at most 3 after a digit means a number such as
    // "1." or "12." opening the line. It stays with its sentence, and without_list_mark removes it
    // later.
    bool ends = (c == U'.' || c == U'。') && (i + 1 == text.size() || is_space(text[i + 1]) || text[i + 1] == U'\n') &&
                !(i > 0 && is_digit(text[i - 1]) && current.size() <= 3);
    if (ends) flush();
  }
  flush();
  return out;
}

// A plain byte search is enough: in UTF-8 one character's bytes never match inside another's.
bool contains(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

// The first group with a cue wins, so the order of the tests is a rule. "균열 보수 요청" is an issue
// through 균열, although 요청 alone would make it a task. No cue at all means the sentence is not
// proposed.
std::optional<std::string> kind_of(const std::string& sentence) {
  if (contains(sentence, {"결정", "확정", "합의", "하기로 함", "하기로 했", "하기로 결", "채택", "승인됨", "승인함"})) return "decision";
  if (contains(sentence, {"질의", "문의", "RFI", "확인 요청", "회신 요청", "확인요청", "회신요청"})) return "rfi";
  if (contains(sentence, {"하자", "누수", "균열", "불량", "파손", "미시공", "재시공", "결함", "지적사항", "지적 사항", "보수 필요"}))
    return "issue";
  if (contains(sentence, {"까지", "조치", "제출", "준비", "예정", "할 것", "바람", "요청", "담당"})) return "task";
  return std::nullopt;
}

// The limit counts code points, with the ellipsis among them: 121 letters at limit 120 give 119
// and "…". The limit must be at least 1, or limit - 1 wraps round.
std::string clipped(std::u32string_view text, std::size_t limit) {
  if (text.size() <= limit) return encode(text);
  return encode(text.substr(0, limit - 1)) + "…";
}

bool real_date(int year, int month, int day) {
  static constexpr std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes the table. February has 29 there, and the leap-year test
  // below settles that day.
  if (year < 1900 || year > 2999 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

int last_day(int year, int month) {
  for (int day = 31; day > 28; --day)
    if (real_date(year, month, day)) return day;
  return 28;
}

std::string iso(int year, int month, int day) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

std::set<std::u32string> trigrams(std::string_view text) {
  std::u32string letters;
  for (char32_t c : decode(text))
    if (!is_space(c)) letters.push_back(c >= U'A' && c <= U'Z' ? c + 32 : c);
  std::set<std::u32string> out;
  // A text of one or two letters becomes a single entry, so short titles can still match each
  // other exactly.
  if (letters.size() < 3) {
    if (!letters.empty()) out.insert(letters);
    return out;
  }
  for (std::size_t i = 0; i + 3 <= letters.size(); ++i) out.insert(letters.substr(i, 3));
  return out;
}

}  // namespace

double trigram_similarity(std::string_view a, std::string_view b) {
  auto x = trigrams(a), y = trigrams(b);
  // Returns early, as two empty sets would otherwise divide 0 by 0.
  if (x.empty() || y.empty()) return 0;
  std::size_t shared = 0;
  for (const auto& t : x) shared += y.count(t);
  // Shared trigrams over distinct ones. "누수 확인" and "누수 확정" have two each and share 누수확, giving 1
  // / (2 + 2 - 1), about 0.33.
  return static_cast<double>(shared) / static_cast<double>(x.size() + y.size() - shared);
}

std::optional<std::string> due_hint_of(std::string_view sentence, std::string_view held_at) {
  int held_year = 0, held_month = 0, held_day = 0;
  // Reads just the leading date of held_at and ignores what follows. If it cannot be read, year 0
  // marks that, and only a date with its own year can be answered.
  if (std::sscanf(std::string(held_at).c_str(), "%d-%d-%d", &held_year, &held_month, &held_day) != 3) held_year = 0;
  const std::string text(sentence);
  std::smatch m;
  static const std::regex full(R"((\d{4})\s*(?:[-./]|년)\s*(\d{1,2})\s*(?:[-./]|월)\s*(\d{1,2}))");
  if (std::regex_search(text, m, full)) {
    int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
    // A full date that does not exist ends the search; the shorter patterns are not tried on its
    // parts.
    return real_date(y, mo, d) ? std::optional(iso(y, mo, d)) : std::nullopt;
  }
  if (held_year == 0) return std::nullopt;
  auto in_meeting_year = [&](int month, int day) -> std::optional<std::string> {
    // 29 February is let through here because the year may still move on to a leap year; the check
    // after the shift decides. A meeting in December 2027 gives 2028-02-29, one in December 2026
    // gives nothing.
    if (!real_date(held_year, month, day) && !(month == 2 && day == 29)) return std::nullopt;
    int year = held_year;
    // The meeting's own day still counts as this year.
    if (month < held_month || (month == held_month && day < held_day)) ++year;
    return real_date(year, month, day) ? std::optional(iso(year, month, day)) : std::nullopt;
  };
  static const std::regex month_day(R"((\d{1,2})\s*월\s*(\d{1,2})\s*일)");
  static const std::regex month_end(R"((\d{1,2})\s*월\s*말)");
  // No digit or slash may stand on either side, so "A-101/2" does not match. A scale such as
  // "1/50" does match, but fails later as a date.
  static const std::regex slash(R"((^|[^\d/])(\d{1,2})/(\d{1,2})($|[^\d/]))");
  if (std::regex_search(text, m, month_day)) return in_meeting_year(std::stoi(m[1]), std::stoi(m[2]));
  if (std::regex_search(text, m, month_end)) {
    int month = std::stoi(m[1]);
    if (month < 1 || month > 12) return std::nullopt;
    // Compares months only: the end of the meeting's own month cannot lie before the meeting.
    int year = month < held_month ? held_year + 1 : held_year;
    return iso(year, month, last_day(year, month));
  }
  // Group 1 is the character before the date, so the numbers are in groups 2 and 3.
  if (std::regex_search(text, m, slash)) return in_meeting_year(std::stoi(m[2]), std::stoi(m[3]));
  return std::nullopt;
}

// A labelled person ("담당: 이대리") comes before any name found by its rank. Without a label, the
// first rank in the sentence with an acceptable name before it is taken, and the name is returned
// together with the rank.
std::optional<std::string> assignee_hint_of(std::string_view sentence) {
  const std::string text(sentence);
  static const std::regex named(R"(담당\s*(?:자)?\s*[:：]\s*([^\s,.)]+(?:\s?(?:소장|과장|대리|부장|차장|팀장|주임|실장|이사|감리|반장|기사))?))");
  std::smatch m;
  if (std::regex_search(text, m, named)) return m[1].str();
  static const std::array<std::u32string_view, 12> ranks{U"소장", U"과장", U"대리", U"부장", U"차장", U"팀장",
                                                        U"주임", U"실장", U"이사", U"감리", U"반장", U"기사"};
  auto letters = decode(sentence);
  for (std::size_t at = 0; at < letters.size(); ++at) {
    for (auto rank : ranks) {
      if (letters.compare(at, rank.size(), rank) != 0) continue;
      // The name before the rank: one to three syllables, perhaps a space between.
      std::size_t start = at;
      if (start > 0 && is_space(letters[start - 1])) --start;
      std::size_t name_end = start;
      while (start > 0 && is_hangul(letters[start - 1]) && name_end - start < 3) --start;
      // A rank with no name before it is passed over and the search goes on.
      if (start == name_end) continue;
      // Three syllables were taken and another precedes them, as in "현장관리 소장", so this is no name.
      if (start > 0 && is_hangul(letters[start - 1])) continue;  // inside a longer word
      return encode(std::u32string_view(letters).substr(start, at + rank.size() - start));
    }
  }
  return std::nullopt;
}

std::optional<std::string> sheet_hint_of(std::string_view sentence) {
  const std::string text(sentence);
  static const std::regex code(R"((^|[^A-Za-z0-9])([A-Z]{1,3}[- ]?\d{2,4})(?![0-9]))");
  for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it) {
    auto hint = (*it)[2].str();
    // RFI-012 has the form of a sheet number but names a request, so the next match is tried.
    if (hint.rfind("RFI", 0) != 0) return hint;
  }
  return std::nullopt;
}

MinutesExtraction extract_minutes(std::string_view body, std::string_view held_at,
                                  const std::vector<ExistingRecord>& existing) {
  MinutesExtraction out;
  std::vector<std::pair<std::string, std::string>> kept;  // kind, title
  for (const auto& sentence : sentences_of(body)) {
    auto text = encode(sentence);
    auto kind = kind_of(text);
    if (!kind) continue;
    // The title loses its closing stop, while source_quote keeps it.
    std::u32string title = sentence;
    while (!title.empty() && (title.back() == U'.' || title.back() == U'。')) title.pop_back();
    auto title_text = clipped(title, 120);
    // Only a title of the same kind counts as a repeat, so one topic can give both an issue and a
    // task.
    bool repeated = std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
      return k.first == *kind && trigram_similarity(k.second, title_text) >= 0.8;
    });
    if (repeated) continue;
    // Tested after the repeat check, so truncated is set only when one more distinct proposal
    // would have been added, not when exactly the maximum was found.
    if (out.proposals.size() == kMaxMeetingProposals) {
      out.truncated = true;
      break;
    }
    kept.emplace_back(*kind, title_text);
    nlohmann::json proposal{{"kind", *kind}, {"title", title_text}, {"source_quote", clipped(sentence, 2000)}};
    // Needed only when the title was clipped; otherwise it already holds the sentence.
    if (title.size() > 120) proposal["detail"] = clipped(sentence, 4000);
    // A missing hint is written as null, so the key is present in each proposal.
    auto set = [&](const char* field, std::optional<std::string> value) {
      proposal[field] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    set("assignee_hint", assignee_hint_of(text));
    set("due_hint", due_hint_of(text, held_at));
    set("sheet_hint", sheet_hint_of(text));
    const ExistingRecord* best = nullptr;
    // The lowest score that counts as a likely duplicate. Records of any kind are compared, and on
    // equal scores the later one wins.
    double best_score = 0.5;
    for (const auto& record : existing) {
      double score = trigram_similarity(record.title, title_text);
      if (score >= best_score) best = &record, best_score = score;
    }
    proposal["duplicate_hint"] =
        best ? nlohmann::json{{"kind", best->kind}, {"id", best->id}, {"title", best->title}} : nlohmann::json(nullptr);
    out.proposals.push_back(std::move(proposal));
  }
  return out;
}

}  // namespace norvane::server::ax
