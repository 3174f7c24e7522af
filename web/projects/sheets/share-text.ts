import { englishCount, formatCount } from "../../text/language";
import { defineNamespace } from "../../text/nested/define";

const enDate = (iso: string) => new Date(iso).toLocaleDateString("en-US", { month: "short", day: "numeric" });
const koDate = (iso: string) => {
  const d = new Date(iso);
  return `${d.getMonth() + 1}월 ${d.getDate()}일`;
};

export const shareSheet = defineNamespace(
  {
    button: "공유 링크",
    title: "도면 공유 링크",
    ifcNote: "IFC(3D) 도면은 아직 링크로 공유할 수 없습니다. 프로젝트 멤버는 그대로 열고 마크업할 수 있습니다.",
    intro: "링크를 가진 사람은 로그인 없이 이 도면(및 게시된 마크업)을 열람할 수 있습니다 — 읽기 전용.",
    create: "공유 링크 만들기",
    creating: "만드는 중…",
    newLink: "새 링크 (지금 복사하세요)",
    copy: "복사",
    copied: "복사됨",
    active: (n: number) => `활성 링크 ${formatCount(n)}개`,
    expires: (iso: string) => `만료 ${koDate(iso)}`,
    revoke: "회수",
    revokeNote: "회수하면 새로 여는 것은 바로 막히지만, 이미 연 사람은 약 2분 동안 계속 볼 수 있습니다.",
    publishedNote: "게시된 마크업만 보입니다.",
    close: "닫기",
    viewer: {
      opening: "도면 여는 중…",
      invalid: "유효하지 않거나 만료된 링크입니다",
      invalidHint: "이 공유 링크가 만료되었거나 회수되었을 수 있습니다.",
      login: "로그인",
      loginToEdit: "로그인하고 편집",
    },
  },
  {
    button: "Share link",
    title: "Share this drawing",
    ifcNote: "IFC (3D) drawings cannot be shared by link yet. Project members can still open and mark them up.",
    intro: "Anyone with the link can view this drawing (and its published markups) without signing in — read only.",
    create: "Create share link",
    creating: "Creating…",
    newLink: "New link (copy it now)",
    copy: "Copy",
    copied: "Copied",
    active: (n: number) => englishCount(n, "active link"),
    expires: (iso: string) => `expires ${enDate(iso)}`,
    revoke: "Revoke",
    revokeNote: "Revoking blocks new opens at once; someone who already opened the link can keep viewing for about 2 minutes.",
    publishedNote: "Only published markups are shown.",
    close: "Close",
    viewer: {
      opening: "Opening drawing…",
      invalid: "Invalid or expired link",
      invalidHint: "This share link may have been revoked or expired.",
      login: "Log in",
      loginToEdit: "Log in to edit",
    },
  },
);
