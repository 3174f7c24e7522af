import { defineNamespace } from "../../../text/nested/define";

// The content-snap toggle and the kinds of point it snaps to.
export const snap = defineNamespace(
  {
    toggleOn: "도면 스냅: 켜짐 (Alt: 일시 해제)",
    toggleOff: "도면 스냅: 꺼짐",
    endpoint: "끝점",
    corner: "모서리",
    intersection: "교차점",
    edge: "선 위",
  },
  {
    toggleOn: "Drawing snap: on (Alt: hold to suspend)",
    toggleOff: "Drawing snap: off",
    endpoint: "Endpoint",
    corner: "Corner",
    intersection: "Intersection",
    edge: "On a line",
  },
);
