import { defineNamespace } from "./define";

export const confirm = defineNamespace(
  {
    ok: "확인",
    cancel: "취소",
    deleteTitle: "삭제할까요?",
    deleteYes: "삭제",
    revokeTitle: "취소할까요?",
    revokeYes: "취소하기",
    archiveTitle: "보관할까요?",
    archiveYes: "보관",
    submitTitle: "제출할까요?",
    submitYes: "제출",
    awardTitle: "낙찰할까요?",
    awardYes: "낙찰",
  },
  {
    ok: "OK",
    cancel: "Cancel",
    deleteTitle: "Delete this?",
    deleteYes: "Delete",
    revokeTitle: "Revoke this?",
    revokeYes: "Revoke",
    archiveTitle: "Archive this?",
    archiveYes: "Archive",
    submitTitle: "Submit this?",
    submitYes: "Submit",
    awardTitle: "Award this?",
    awardYes: "Award",
  },
);
