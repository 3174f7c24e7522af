import { defineNamespace } from "../../../text/nested/define";

export const calibration = defineNamespace(
  {
    title: "축척 설정",
    instruction: "두 점 사이의 실제 길이를 입력하세요",
    knownLength: "실제 길이 (mm)",
    confirm: "설정 완료",
    cancel: "취소",
    presets: "축척 프리셋",
    done: "완료",
  },
  {
    title: "Set scale",
    instruction: "Enter the real length between the two points",
    knownLength: "Real length (mm)",
    confirm: "Set",
    cancel: "Cancel",
    presets: "Scale presets",
    done: "Done",
  },
);
