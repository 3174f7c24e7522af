import { defineNamespace } from "../../text/nested/define";

export const desktopChrome = defineNamespace(
  {
    syncPaused: "업데이트가 필요합니다 — 동기화가 일시 중지되었습니다. 도면 열람·마킹은 계속 사용할 수 있습니다.",
    restart: "재시작하여 업데이트",
    downloading: "업데이트 내려받는 중",
    leaveTitle: "저장하지 않은 작업이 있습니다",
    leaveMessage: "재시작하면 저장하지 않은 변경 내용이 사라질 수 있습니다. 지금 재시작할까요?",
    leaveConfirm: "재시작",
  },
  {
    syncPaused: "An update is required — sync is paused. You can keep viewing and marking up drawings.",
    restart: "Restart to update",
    downloading: "Downloading update",
    leaveTitle: "You have unsaved work",
    leaveMessage: "Restarting may lose changes that are not saved yet. Restart now?",
    leaveConfirm: "Restart",
  },
);
