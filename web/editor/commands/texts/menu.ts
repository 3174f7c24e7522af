import { defineNamespace } from "../../../text/nested/define";

export const menu = defineNamespace(
  {
    editContent: "내용 수정",
    delete: "삭제",
    duplicate: "복제",
    bringFront: "맨 앞으로",
    sendBack: "맨 뒤로",
    selectAll: "전체 선택",
    copy: "복사",
    paste: "붙여넣기",
    deselect: "선택 해제",
    switchTo: (tool: string) => `${tool} 도구로 전환`,
  },
  {
    editContent: "Edit text",
    delete: "Delete",
    duplicate: "Duplicate",
    bringFront: "Bring to front",
    sendBack: "Send to back",
    selectAll: "Select all",
    copy: "Copy",
    paste: "Paste",
    deselect: "Deselect",
    switchTo: (tool) => `Switch to ${tool}`,
  },
);
