// The browser path grammar of the signed-in product and which pages need a user.

export const ROUTE_KINDS = [
  "auth", "editor", "dashboard", "project", "profile", "inbox", "agents", "catalog", "templates", "admin",
] as const;
export type RouteKind = (typeof ROUTE_KINDS)[number];

const PUBLIC_ROUTES: ReadonlySet<RouteKind> = new Set(["auth", "editor"]);

export function isPublicRoute(route: RouteKind): boolean {
  return PUBLIC_ROUTES.has(route);
}

export function requiresSignIn(route: RouteKind): boolean {
  return !isPublicRoute(route);
}

export const PROJECT_TAB_ORDER = [
  "overview", "sheets", "documents", "issues", "rfi", "meeting", "report",
  "fieldSurvey", "dailylog", "inspection",
  "submittal", "changeOrders", "rfq", "annotations",
  "members", "settings",
] as const;
export type ProjectTab = (typeof PROJECT_TAB_ORDER)[number];

export interface ProjectTabGroup {
  key: "field" | "collab" | "admin";
  labelKey: string;
  icon: string;
  tabs: readonly ProjectTab[];
}

export const PROJECT_TAB_GROUPS: readonly ProjectTabGroup[] = [
  { key: "field", labelKey: "pj_nav_field", icon: "history", tabs: ["fieldSurvey", "dailylog", "inspection"] },
  { key: "collab", labelKey: "pj_nav_collab", icon: "share", tabs: ["submittal", "changeOrders", "rfq", "annotations"] },
  { key: "admin", labelKey: "pj_nav_admin", icon: "settings", tabs: ["members", "settings"] },
];

export function isProjectTab(value: unknown): value is ProjectTab {
  return typeof value === "string" && (PROJECT_TAB_ORDER as readonly string[]).includes(value);
}

export function defaultProjectTab(backendConfigured: boolean): ProjectTab {
  return backendConfigured ? "overview" : "sheets";
}

export const PROFILE_SECTIONS = ["account", "appearance", "notifications", "integrations", "org"] as const;
export type ProfileSection = (typeof PROFILE_SECTIONS)[number];

function isProfileSection(value: string): value is ProfileSection {
  return (PROFILE_SECTIONS as readonly string[]).includes(value);
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(value: string): boolean {
  return UUID.test(value);
}

export interface AppRoute {
  route: RouteKind;
  curId?: string | null;
  tab?: ProjectTab;
  sheetId?: string | null;
  profileSection?: ProfileSection;
}

const NAMED_PAGES: ReadonlySet<string> = new Set(["templates", "inbox", "agents", "admin", "catalog"]);

export function parseAppPath(path: string): AppRoute | null {
  const trimmed = path.replace(/\/+$/, "") || "/";
  const parts = trimmed.split("/").slice(1);
  if (parts[0] === "projects" && parts.length >= 2 && isUuid(parts[1]!)) {
    const curId = parts[1]!;
    if (parts.length === 2) return { route: "project", curId };
    if (parts.length === 3 && isProjectTab(parts[2])) return { route: "project", curId, tab: parts[2] };
    if (parts.length === 4 && parts[2] === "sheets" && isUuid(parts[3]!)) return { route: "editor", curId, sheetId: parts[3]! };
    return null;
  }
  if (parts.length === 1 && parts[0] === "editor") return { route: "editor" };
  if (parts[0] === "profile") {
    if (parts.length === 1) return { route: "profile" };
    if (parts.length === 2 && isProfileSection(parts[1]!)) return { route: "profile", profileSection: parts[1] };
    return null;
  }
  if (parts.length === 1 && NAMED_PAGES.has(parts[0]!)) return { route: parts[0] as RouteKind };
  return null;
}

export function appPathFor(r: AppRoute): string {
  switch (r.route) {
    case "dashboard":
      return "/";
    case "profile":
      return r.profileSection && r.profileSection !== "account" ? `/profile/${r.profileSection}` : "/profile";
    case "templates":
    case "inbox":
    case "agents":
    case "admin":
    case "catalog":
      return `/${r.route}`;
    case "project":
      if (!r.curId) return "/";
      return r.tab ? `/projects/${r.curId}/${r.tab}` : `/projects/${r.curId}`;
    case "editor":
      if (r.curId && r.sheetId) return `/projects/${r.curId}/sheets/${r.sheetId}`;
      if (r.curId) return `/projects/${r.curId}`;
      return "/editor";
    default:
      return "/";
  }
}
