import { defineNamespace } from "./define";

export const localMode = defineNamespace(
  {
    badge: "로컬 모드",
    badgeHint: "로컬 모드: 파일은 이 컴퓨터에서만 열리고 저장됩니다. AI·협업·공유·프로젝트 저장은 꺼져 있습니다.",
    open: "PDF 열기",
    exit: "로컬 모드 나가기",
    emptyTitle: "이 컴퓨터의 PDF를 여세요",
    emptyBody: "파일은 서버로 전송되지 않습니다. 마크업한 PDF는 이 컴퓨터에 저장됩니다.",
  },
  {
    badge: "Local mode",
    badgeHint: "Local mode: files open and save on this computer only. AI, collaboration, sharing and project saving are off.",
    open: "Open PDF",
    exit: "Leave local mode",
    emptyTitle: "Open a PDF from this computer",
    emptyBody: "Files are never sent to a server. Marked-up PDFs are saved on this computer.",
  },
);
