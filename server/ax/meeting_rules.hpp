#pragma once
// Proposals read from Korean meeting minutes by rules: cue words name the kind of each
// sentence, and the sentence gives its assignee, due date and sheet number. Nothing leaves
// the server.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::server::ax {

struct ExistingRecord {
  std::string kind;  // "decision" | "issue" | "rfi" | "task"
  std::string id;
  std::string title;
};

struct MinutesExtraction {
  nlohmann::json proposals = nlohmann::json::array();  // the shape replace_meeting_proposals takes
  bool truncated = false;
};

constexpr std::size_t kMaxMeetingProposals = 100;

MinutesExtraction extract_minutes(std::string_view body, std::string_view held_at,
                                  const std::vector<ExistingRecord>& existing);

// A date the sentence names, as YYYY-MM-DD; a date without a year takes the meeting's year,
// or the next one when it would fall before the meeting.
std::optional<std::string> due_hint_of(std::string_view sentence, std::string_view held_at);
std::optional<std::string> assignee_hint_of(std::string_view sentence);
std::optional<std::string> sheet_hint_of(std::string_view sentence);
// Jaccard similarity of the character trigrams, spaces and ASCII case ignored.
double trigram_similarity(std::string_view a, std::string_view b);

}  // namespace norvane::server::ax
