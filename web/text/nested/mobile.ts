import { englishCount, formatCount } from "../language";
import { defineNamespace } from "./define";

// Texts of the mobile shell and its offline copies.
export const mobile = defineNamespace(
  {
    offline: {
      discardTitle: "동기화되지 않은 편집이 사라집니다",
      discardBody: (markups: number, deletions: number) =>
        `이 도면의 동기화되지 않은 편집은 이 기기에만 있으며, 오프라인 저장을 해제하면 영구히 사라집니다.\n\n마크업 ${formatCount(markups)}건 · 삭제 ${formatCount(deletions)}건`,
      discardBodyUnknown: "이 도면의 동기화되지 않은 편집은 이 기기에만 있으며, 오프라인 저장을 해제하면 영구히 사라집니다.",
      discardConfirm: "오프라인 저장 해제",
      discardCancel: "그대로 두기",
    },
  },
  {
    offline: {
      discardTitle: "Unsynced edits will be lost",
      discardBody: (markups: number, deletions: number) =>
        `This drawing's unsynced edits exist only on this device and will be lost for good if you remove the offline copy.\n\n${englishCount(markups, "markup")} · ${englishCount(deletions, "deletion")}`,
      discardBodyUnknown: "This drawing's unsynced edits exist only on this device and will be lost for good if you remove the offline copy.",
      discardConfirm: "Remove offline copy",
      discardCancel: "Keep it",
    },
  },
);
