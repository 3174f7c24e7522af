// The scope vocabulary of API tokens, its presets and the area × verb table the token form shows.
export const API_TOKEN_SCOPES = [
  "project:read", "project:write", "project:create", "sheet:read", "sheet:write", "markup:read", "markup:write",
  "markup:approve", "markup:delete", "share:read", "share:write", "member:read", "member:write", "memory:read",
  "changes:read", "impacts:read", "actions:read", "decisions:read", "rfi:draft", "notify:draft", "impacts:draft",
  "chat:draft", "chat:read", "chat:write", "notification:read", "notification:write", "external:write",
  "inspection:read", "inspection:write", "issue:read", "issue:write", "issue:delete", "rfi:read", "rfi:write",
  "rfi:delete", "submittal:read", "submittal:write", "submittal:approve", "submittal:delete", "change_order:read",
  "change_order:write", "change_order:approve", "change_order:delete", "rfq:read", "rfq:write", "rfq:approve",
  "rfq:delete", "meeting:read", "meeting:write", "meeting:delete", "daily_log:read", "daily_log:write",
  "daily_log:delete", "report:read", "report:write", "report:delete", "document:read",
] as const;
export type ApiTokenScope = (typeof API_TOKEN_SCOPES)[number];

export const DEFAULT_SCOPES: readonly ApiTokenScope[] = ["project:read", "sheet:read", "markup:read"];

const RISKY_WRITES = new Set<string>(["project:write", "member:write", "share:write", "external:write"]);

export function isRiskyScope(scope: string): boolean {
  return scope.endsWith(":delete") || scope.endsWith(":approve") || RISKY_WRITES.has(scope);
}

export type ScopePreset = "read" | "work" | "all" | "none";
export const SCOPE_PRESETS: readonly ScopePreset[] = ["read", "work", "all", "none"];

export function presetScopes(preset: ScopePreset): ApiTokenScope[] {
  switch (preset) {
    case "read":
      return API_TOKEN_SCOPES.filter((s) => s.endsWith(":read"));
    case "work":
      return API_TOKEN_SCOPES.filter((s) => !isRiskyScope(s));
    case "all":
      return [...API_TOKEN_SCOPES];
    case "none":
      return [];
  }
}

export const SCOPE_VERBS = ["read", "write", "draft", "approve", "delete"] as const;
export type ScopeVerb = (typeof SCOPE_VERBS)[number];

export interface ScopeRow {
  area: string;
  cells: Record<ScopeVerb, ApiTokenScope | null>;
}

// One row per area in order of first appearance; creating a project gets a row of its own.
function buildScopeTable(): ScopeRow[] {
  const rows = new Map<string, ScopeRow>();
  for (const scope of API_TOKEN_SCOPES) {
    const [word, verb] = scope.split(":") as [string, string];
    const area = scope === "project:create" ? "project_new" : word;
    const cellVerb = (scope === "project:create" ? "write" : verb) as ScopeVerb;
    let row = rows.get(area);
    if (!row) {
      row = { area, cells: { read: null, write: null, draft: null, approve: null, delete: null } };
      rows.set(area, row);
    }
    row.cells[cellVerb] = scope;
  }
  return [...rows.values()];
}

export const SCOPE_TABLE: readonly ScopeRow[] = buildScopeTable();

export type TokenState = "active" | "revoked" | "expired";

export function tokenState(token: { revoked_at: string | null; expires_at: string | null }, now: Date = new Date()): TokenState {
  if (token.revoked_at) return "revoked";
  if (token.expires_at && new Date(token.expires_at).getTime() < now.getTime()) return "expired";
  return "active";
}

export const TOKEN_TTL_HOURS = [720, 2160] as const;
export type TokenTtl = (typeof TOKEN_TTL_HOURS)[number];
