import { defineNamespace } from "./define";

export const localMode = defineNamespace(
  {
    badge: "이 파일은 서버로 전송되지 않습니다",
    badgeHint: "로컬 모드: 파일은 이 컴퓨터에서만 열리고 저장됩니다. AI·협업·공유·프로젝트 저장은 꺼져 있습니다.",
    open: "내 PC에서 열기",
    exit: "로컬 모드 나가기",
    emptyTitle: "내 PC의 PDF를 여세요",
    emptyBody: "업로드하지 않습니다. 파일은 이 컴퓨터에서만 열리고, 마크업한 PDF도 이 컴퓨터에 저장됩니다.",
  },
  {
    badge: "This file is never sent to a server",
    badgeHint: "Local mode: files open and save on this computer only. AI, collaboration, sharing and project saving are off.",
    open: "Open from this PC",
    exit: "Leave local mode",
    emptyTitle: "Open a PDF from this PC",
    emptyBody: "Nothing is uploaded. Files open on this computer only, and marked-up PDFs are saved on this computer too.",
  },
);
