// Who may do what in a project. The backend's role checks (SQL function
// project_role_allows) hold the same matrix; change both together.

export const PROJECT_ROLES = ["owner", "editor", "reviewer", "viewer"] as const;
export type ProjectRole = (typeof PROJECT_ROLES)[number];

export type BadgeTone = "accent" | "info" | "ai" | "neutral";

export interface ProjectRoleMeta {
  ko: string;
  en: string;
  tone: BadgeTone;
  desc_ko: string;
  desc_en: string;
}

export const PROJECT_ROLE_META: Readonly<Record<ProjectRole, ProjectRoleMeta>> = {
  owner: {
    ko: "소유자",
    en: "Owner",
    tone: "accent",
    desc_ko: "프로젝트 전권 — 삭제·멤버·권한 관리 포함",
    desc_en: "Full control — delete, members & permissions",
  },
  editor: {
    ko: "편집자",
    en: "Editor",
    tone: "info",
    desc_ko: "도면 업로드·마크업·측정 편집",
    desc_en: "Upload drawings, edit markup & measurements",
  },
  reviewer: {
    ko: "검토자",
    en: "Reviewer",
    tone: "ai",
    desc_ko: "마크업·검토 코멘트 가능, 구조 변경 불가",
    desc_en: "Markup & review comments, no structural change",
  },
  viewer: {
    ko: "뷰어",
    en: "Viewer",
    tone: "neutral",
    desc_ko: "보기·다운로드만",
    desc_en: "View & download only",
  },
};

export const PROJECT_PERMISSIONS = {
  manageMembers: ["owner"],
  deleteProject: ["owner"],
  editSettings: ["owner"],
  uploadSheets: ["owner", "editor"],
  editMarkup: ["owner", "editor", "reviewer"],
  comment: ["owner", "editor", "reviewer"],
  view: ["owner", "editor", "reviewer", "viewer"],
  uploadDocuments: ["owner", "editor", "reviewer"],
} as const satisfies Record<string, readonly ProjectRole[]>;

export type ProjectPermission = keyof typeof PROJECT_PERMISSIONS;

export function isProjectRole(role: unknown): role is ProjectRole {
  return typeof role === "string" && (PROJECT_ROLES as readonly string[]).includes(role);
}

export function hasProjectPermission(role: string | null | undefined, permission: string): boolean {
  if (!Object.prototype.hasOwnProperty.call(PROJECT_PERMISSIONS, permission)) return false;
  const holders: readonly string[] = PROJECT_PERMISSIONS[permission as ProjectPermission];
  return typeof role === "string" && holders.includes(role);
}

export function projectRoleLabel(role: string, lang: string): string {
  if (!isProjectRole(role)) return role;
  const meta = PROJECT_ROLE_META[role];
  return lang === "en" ? meta.en : meta.ko;
}

export function projectRoleDescription(role: string, lang: string): string {
  if (!isProjectRole(role)) return "";
  const meta = PROJECT_ROLE_META[role];
  return lang === "en" ? meta.desc_en : meta.desc_ko;
}
