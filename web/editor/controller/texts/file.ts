import { defineNamespace } from "../../../text/nested/define";

export const file = defineNamespace(
  {
    open: "PDF 열기",
    add: "PDF 추가",
    save: "저장",
    saving: "저장 중…",
    autoSaving: "저장 중…",
    autoSaved: "저장됨",
    autoSavedDevice: "이 기기에 저장됨",
    autoSavedDevicePending: (n: number) => `이 기기에만 저장됨 · 동기화 대기 ${n}건`,
    autoSaveError: "저장 실패 · 재시도",
    autoSaveErrorTip: "자동 저장에 실패했습니다. 클릭하면 다시 시도합니다.",
  },
  {
    open: "Open PDF",
    add: "Add PDF",
    save: "Save",
    saving: "Saving…",
    autoSaving: "Saving…",
    autoSaved: "Saved",
    autoSavedDevice: "Saved on this device",
    autoSavedDevicePending: (n: number) => `On this device only · ${n} waiting to sync`,
    autoSaveError: "Save failed · Retry",
    autoSaveErrorTip: "Autosave failed. Click to try again.",
  },
);
