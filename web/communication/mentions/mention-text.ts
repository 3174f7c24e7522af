import { defineNamespace } from "../../text/nested/define";

// Texts of the mention composer.
export const mention = defineNamespace(
  {
    noMatches: "일치하는 멤버가 없습니다",
    hint: "↑↓ 이동 · Enter 선택 · Esc 닫기",
    listLabel: "멘션할 멤버",
  },
  {
    noMatches: "No matching members",
    hint: "↑↓ move · Enter pick · Esc close",
    listLabel: "Members to mention",
  },
);
