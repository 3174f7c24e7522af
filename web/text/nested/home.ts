import { englishCount, formatCount } from "../language";
import { defineNamespace } from "./define";

// Texts of the home dashboard's lists; the personal work list's keys come first.
export const home = defineNamespace(
  {
    myWork: "내 업무",
    myWorkSub: (n: number) => `배정된 항목 ${formatCount(n)}건`,
    overdue: "기한 초과",
    overdueN: (n: number) => `기한 초과 ${formatCount(n)}건`,
    empty: "배정된 항목이 없습니다.",
    loading: "내 업무를 불러오는 중…",
    due: (date: string) => `기한 ${date}`,
    noDue: "기한 없음",
    openInbox: "인박스 열기",
    kind: { issue: "검측", rfi: "RFI", submittal: "제출물" },
    forms: {
      title: "내 작성 중 양식",
      sub: (n: number) => `미제출 ${formatCount(n)}건`,
      staleN: (n: number) => `지연 ${formatCount(n)}건`,
      staleTag: "지연",
      loading: "작성 중인 양식을 불러오는 중…",
      kind: { dailylog: "작업일보", inspection: "안전점검" },
    },
  },
  {
    myWork: "My work",
    myWorkSub: (n: number) => englishCount(n, "assigned item"),
    overdue: "Overdue",
    overdueN: (n: number) => `${formatCount(n, "en")} overdue`,
    empty: "Nothing is assigned to you.",
    loading: "Loading your work…",
    due: (date: string) => `Due ${date}`,
    noDue: "No due date",
    openInbox: "Open Inbox",
    kind: { issue: "Inspection", rfi: "RFI", submittal: "Submittal" },
    forms: {
      title: "My draft forms",
      sub: (n: number) => `${formatCount(n, "en")} not submitted`,
      staleN: (n: number) => `${formatCount(n, "en")} late`,
      staleTag: "Late",
      loading: "Loading your draft forms…",
      kind: { dailylog: "Daily log", inspection: "Safety inspection" },
    },
  },
);
