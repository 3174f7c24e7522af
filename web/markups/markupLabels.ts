import { defineNamespace } from "../text/nested/define";

export const markupLabels = defineNamespace(
  {
    kind: {
      rect: "사각형",
      area: "측정-면적",
      length: "측정-길이",
      count: "카운트",
      dimension: "치수",
      text: "텍스트",
      ai: "AI제안",
      symbol: "심볼",
      cloud: "구름형",
      callout: "말풍선",
      arrow: "화살표",
      highlight: "형광펜",
      oval: "타원",
      polyline: "폴리라인",
      other: "기타",
    },
    source: { user: "사용자", ai: "AI", collab: "협업", agent: "에이전트" },
    status: { active: "활성", pending: "검토중", accepted: "승인", edited: "수정됨", rejected: "반려" },
  },
  {
    kind: {
      rect: "Rectangle",
      area: "Measure-area",
      length: "Measure-length",
      count: "Count",
      dimension: "Dimension",
      text: "Text",
      ai: "AI suggestion",
      symbol: "Symbol",
      cloud: "Cloud",
      callout: "Callout",
      arrow: "Arrow",
      highlight: "Highlighter",
      oval: "Ellipse",
      polyline: "Polyline",
      other: "Other",
    },
    source: { user: "User", ai: "AI", collab: "Collaborator", agent: "Agent" },
    status: { active: "Active", pending: "In review", accepted: "Accepted", edited: "Edited", rejected: "Rejected" },
  },
);

export type MarkupLabels = (typeof markupLabels)["ko"];
