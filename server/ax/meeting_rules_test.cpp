/*
 * Runs the minutes rules on short Korean texts and compares the proposals field by field. Most
 * cases use a meeting held on 2026-12-17, late enough in the year to show dates rolling over into
 * the next one.
 */
#include <gtest/gtest.h>

#include "ax/meeting_rules.hpp"

using namespace norvane::server::ax;

TEST(MeetingRules, ReadsKindsAssigneesDatesAndSheetsFromKoreanMinutes) {
  const std::string minutes =
      "주간 공정회의\n"
      "1. 2층 슬래브 타설은 12월 20일로 확정함.\n"
      "- A-101 화장실 천장 누수 확인, 김 과장 12/22까지 보수\n"
      "- 방수층 두께 설계 질의 (담당: 이대리)\n"
      "• 자재 반입 계획서 1월 5일까지 제출 바람\n"
      "참석자 소개와 인사\n";
  auto found = extract_minutes(minutes, "2026-12-17", {});
  // The heading and the closing line have no cue word, so six lines give four proposals. Being an
  // ASSERT, it stops the test before p is indexed.
  ASSERT_EQ(found.proposals.size(), 4u);
  EXPECT_FALSE(found.truncated);
  const auto& p = found.proposals;
  EXPECT_EQ(p[0]["kind"], "decision");
  EXPECT_EQ(p[0]["title"], "2층 슬래브 타설은 12월 20일로 확정함");
  EXPECT_EQ(p[0]["due_hint"], "2026-12-20");
  // 까지 alone would make this a task; 누수 is tested earlier.
  EXPECT_EQ(p[1]["kind"], "issue");
  EXPECT_EQ(p[1]["assignee_hint"], "김 과장");
  EXPECT_EQ(p[1]["due_hint"], "2026-12-22");
  EXPECT_EQ(p[1]["sheet_hint"], "A-101");
  EXPECT_EQ(p[2]["kind"], "rfi");
  EXPECT_EQ(p[2]["assignee_hint"], "이대리");
  EXPECT_TRUE(p[2]["due_hint"].is_null());
  EXPECT_EQ(p[3]["kind"], "task");
  EXPECT_EQ(p[3]["due_hint"], "2027-01-05");  // January after a December meeting
  EXPECT_TRUE(p[3]["sheet_hint"].is_null());
}

TEST(MeetingRules, DueHintsAreIsoDatesOrNothing) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"2027.03.04 까지", "2027-03-04"},
      {"2027년 2월 28일 완료", "2027-02-28"},
      {"2027-02-30 까지", std::nullopt},
      {"12월 말까지 제출", "2026-12-31"},
      {"2월 29일까지", std::nullopt},  // 2027 has none
      {"다음 주 중 제출", std::nullopt},
      {"A-101/2 도면", std::nullopt},
  };
  for (const auto& [sentence, due] : cases) EXPECT_EQ(due_hint_of(sentence, "2026-12-17"), due) << sentence;
}

// The two lines differ only in the closing stop, so the second is a repeat.
TEST(MeetingRules, MarksLikelyDuplicatesAndDropsRepeatsInTheSameMinutes) {
  const std::vector<ExistingRecord> existing = {{"issue", "i-1", "A-101 화장실 천장 누수"}, {"rfi", "r-1", "전혀 다른 질문"}};
  auto found = extract_minutes("A-101 화장실 천장 누수 확인\nA-101 화장실 천장 누수 확인.\n", "2026-12-17", existing);
  ASSERT_EQ(found.proposals.size(), 1u);
  // The record's 10 trigrams are all among the title's 12, and 10 / 12 is about 0.83, above the
  // 0.5 needed.
  EXPECT_EQ(found.proposals[0]["duplicate_hint"], (nlohmann::json{{"kind", "issue"}, {"id", "i-1"}, {"title", "A-101 화장실 천장 누수"}}));
  EXPECT_GT(trigram_similarity("배관 누수 점검", "배관누수 점검"), 0.99);
  EXPECT_LT(trigram_similarity("배관 누수 점검", "거푸집 해체 일정"), 0.1);
}

TEST(MeetingRules, StopsAtTheProposalLimit) {
  std::string minutes;
  // Both numbers change from line to line to keep the titles under the 0.8 that would drop them as
  // repeats; 120 lines then exceed the limit of 100.
  for (int i = 0; i < 120; ++i) minutes += std::to_string(1000 + i) + "동 창호 하자 " + std::to_string(i * 7919) + "번\n";
  auto found = extract_minutes(minutes, "2026-12-17", {});
  EXPECT_EQ(found.proposals.size(), kMaxMeetingProposals);
  EXPECT_TRUE(found.truncated);
}
