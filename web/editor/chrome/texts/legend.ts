import { defineNamespace } from "../../../text/nested/define";
import { englishCount, formatCount } from "../../../text/language";

// The measurement legend; English counts carry no unit word.
export const legend = defineNamespace(
  {
    title: "범례",
    tooltip: "범례 (측정 집계)",
    subjects: (n: number) => `${formatCount(n)}개 분류`,
    total: "합계",
    unitCount: "개",
    empty: "측정값이 없습니다. 면적·길이·카운트를 측정하면 범례에 집계됩니다.",
    close: "범례 닫기",
  },
  {
    title: "Legend",
    tooltip: "Legend (measurement totals)",
    subjects: (n) => englishCount(n, "category", "categories"),
    total: "Total",
    unitCount: "",
    empty: "No measurements yet. Measure areas, lengths or counts and they are summed up here.",
    close: "Close the legend",
  },
);
