import { defineNamespace } from "../text/nested/define";

export const ifcViewer = defineNamespace(
  {
    back: "프로젝트",
    backToProject: "프로젝트로",
    badge: "IFC · 3D (읽기 전용)",
    addPin: "핀 추가",
    placing: "핀 배치 중… (표면 클릭)",
    pinLabel: "메모",
    loading: "3D 모델 불러오는 중…",
    downloadFailed: "모델을 내려받지 못했습니다.",
    openFailed: "3D 모델을 열지 못했습니다.",
    unsaved: "핀이 저장되지 않았습니다. 눌러서 다시 저장하세요.",
  },
  {
    back: "Back",
    backToProject: "Back to project",
    badge: "IFC · 3D (read-only)",
    addPin: "Add pin",
    placing: "Placing pin… (click a surface)",
    pinLabel: "Note",
    loading: "Loading 3D model…",
    downloadFailed: "Could not download the model.",
    openFailed: "Failed to open the 3D model.",
    unsaved: "A pin was not saved. Click to save it again.",
  },
);
