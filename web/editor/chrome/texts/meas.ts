import { defineNamespace } from "../../../text/nested/define";

// The measured-area panel of the side panel.
export const meas = defineNamespace(
  {
    title: "측정 물량",
    selected: "선택한 측정",
    none: "면적 측정이 없습니다",
    area: "면적",
    perimeter: "둘레",
    thickness: "두께",
    volume: "체적",
    color: "색상",
    runningArea: "총 면적",
    runningVol: "총 체적",
  },
  {
    title: "Measured quantities",
    selected: "Selected measurement",
    none: "No area measurements",
    area: "Area",
    perimeter: "Perimeter",
    thickness: "Thickness",
    volume: "Volume",
    color: "Colour",
    runningArea: "Total area",
    runningVol: "Total volume",
  },
);
