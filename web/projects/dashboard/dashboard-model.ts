// The dashboard's list: search, chip filter, sort, organisation sections and folders.
import { englishCount, formatCount, type Lang } from "../../text/language";

export interface DashboardProject {
  id: string;
  name: string;
  site: string;
  client: string;
  code: string;
  myRole: string;
  favorite: boolean;
  folderId: string | null;
  orgId: string | null;
}

export type ProjectChip = "all" | "owner" | "member" | "fav";
export type ProjectSort = "recent" | "name" | "role";

export function filterProjects<P extends DashboardProject>(projects: readonly P[], search: string, chip: ProjectChip): P[] {
  const needle = search.trim().toLowerCase();
  return projects.filter((p) => {
    if (needle && !(p.name + p.site + p.client + p.code).toLowerCase().includes(needle)) return false;
    if (chip === "owner") return p.myRole === "owner";
    if (chip === "member") return p.myRole !== "owner";
    if (chip === "fav") return p.favorite;
    return true;
  });
}

const ROLE_ORDER: Readonly<Record<string, number>> = { owner: 0, editor: 1, reviewer: 2, viewer: 3 };
const korean = new Intl.Collator("ko");

export function sortProjects<P extends DashboardProject>(projects: readonly P[], sort: ProjectSort): P[] {
  if (sort === "name") return [...projects].sort((a, b) => korean.compare(a.name, b.name));
  if (sort === "role") return [...projects].sort((a, b) => (ROLE_ORDER[a.myRole] ?? 9) - (ROLE_ORDER[b.myRole] ?? 9));
  return [...projects];
}

export interface SectionOrg {
  id: string;
  name: string;
}
export interface SectionFolder {
  id: string;
  name: string;
}

export interface DashboardSections<P> {
  orgs: { org: SectionOrg; projects: P[] }[];
  /** Null when the personal projects form one grid. */
  folders: { folder: SectionFolder; projects: P[]; heldElsewhere: boolean }[] | null;
  /** The personal projects without a (still existing) folder, or the whole grid. */
  personal: P[];
}

export function dashboardSections<P extends DashboardProject>(
  shown: readonly P[],
  orgs: readonly SectionOrg[],
  folders: readonly SectionFolder[],
  chip: ProjectChip,
): DashboardSections<P> {
  const orgSections = orgs
    .map((org) => ({ org, projects: shown.filter((p) => p.orgId === org.id) }))
    .filter((s) => s.projects.length > 0);
  const inOrg = new Set(orgSections.flatMap((s) => s.projects.map((p) => p.id)));
  const personal = shown.filter((p) => !inOrg.has(p.id));
  if (folders.length === 0 || chip === "member") return { orgs: orgSections, folders: null, personal };
  const folderIds = new Set(folders.map((f) => f.id));
  return {
    orgs: orgSections,
    folders: folders.map((folder) => ({
      folder,
      projects: personal.filter((p) => p.folderId === folder.id),
      heldElsewhere: shown.some((p) => inOrg.has(p.id) && p.folderId === folder.id),
    })),
    personal: personal.filter((p) => !p.folderId || !folderIds.has(p.folderId)),
  };
}

export function dashboardSubtitle(lang: Lang, name: string, count: number): string {
  if (lang === "en") return `${name}, ${englishCount(count, "project")} you're in`;
  return `${name}님, 참여 중인 프로젝트 ${formatCount(count)}개`;
}
