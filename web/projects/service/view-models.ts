// Backend rows into the view models of the project screens.
import { avatarColor } from "../../core/identity/avatar-color";
import type { MemberIdentity } from "../../core/identity/identities";
import { relativeTime } from "./relative-time";
import {
  DEFAULT_PROJECT_COLOR,
  DEFAULT_SCALE,
  UNSORTED_SET,
  type InvitationRow,
  type Me,
  type MemberEntry,
  type MemberRow,
  type ProjectRow,
  type ProjectView,
  type SheetRow,
  type SheetVersionEntry,
  type SheetView,
  type FolderEntry,
  type FolderRow,
} from "./types";

const text = (value: string | null | undefined): string => value ?? "";
const orNull = <T>(value: T | null | undefined): T | null => value ?? null;

export function toSheetView(row: SheetRow, now = Date.now()): SheetView {
  return {
    id: row.id,
    code: text(row.code),
    name: row.name,
    scale: row.scale || DEFAULT_SCALE,
    set: row.set_name || UNSORTED_SET,
    markups: row.markup_count ?? 0,
    ai: false,
    updated: relativeTime(row.created_at, "ko", now),
    opensEditor: Boolean(row.storage_path),
    storagePath: orNull(row.storage_path),
    scanStatus: row.scan_status || "clean",
    pageCount: row.page_count ?? 1,
    fileType: row.file_type || "pdf",
    sheetNo: orNull(row.sheet_no),
    isCurrent: row.is_current ?? true,
    createdAtIso: orNull(row.created_at),
    versionNo: row.version_no ?? 1,
    versionSetId: orNull(row.version_set_id),
    supersededBy: orNull(row.superseded_by),
    revision: orNull(row.revision),
    calibration: row.calibration ?? {},
    discipline: orNull(row.discipline),
    floor: orNull(row.floor),
    zone: orNull(row.zone),
    reviewStatusCounts: row.review_status_counts ?? {},
    thumbnailPath: orNull(row.thumbnail_path),
    lockedAt: orNull(row.locked_at),
    lockedBy: orNull(row.locked_by),
  };
}

export function toVersionEntry(row: SheetRow): SheetVersionEntry {
  return {
    id: row.id,
    versionNo: row.version_no ?? 1,
    isCurrent: row.is_current ?? false,
    revision: orNull(row.revision),
    versionSetId: orNull(row.version_set_id),
    supersededBy: orNull(row.superseded_by),
    createdBy: null,
    createdAt: orNull(row.created_at),
    markupCount: row.markup_count ?? 0,
    storagePath: orNull(row.storage_path),
    fileType: orNull(row.file_type),
  };
}

export function toFolderEntry(row: FolderRow): FolderEntry {
  return { id: row.id, name: row.name, createdAt: row.created_at };
}

const initialOf = (name: string): string => (name ? name.charAt(0).toUpperCase() : "?");

export function activeMemberEntry(row: MemberRow, me: Me, identities: ReadonlyMap<string, MemberIdentity>): MemberEntry {
  const known = identities.get(row.user_id);
  const name = row.user_id === me.id ? me.name : known?.name || row.user_id.slice(0, 8);
  const email = row.user_id === me.id ? me.email : known?.email || "";
  return {
    id: row.user_id,
    name,
    email,
    org: "",
    role: row.role,
    status: "active",
    initial: initialOf(name),
    color: avatarColor(row.user_id),
  };
}

export function invitationMemberEntry(row: InvitationRow, externalOrg: string): MemberEntry {
  const at = row.email.indexOf("@");
  const name = at >= 0 ? row.email.slice(0, at) : row.email;
  const domain = at >= 0 ? row.email.slice(at + 1) : "";
  return {
    id: row.id,
    name,
    email: row.email,
    org: domain || externalOrg,
    role: row.role,
    status: "invited",
    initial: initialOf(name),
    color: avatarColor(row.email),
    inviteToken: row.token ?? null,
  };
}

export interface ProjectParts {
  sheets: readonly SheetRow[];
  members: readonly MemberRow[];
  invitations: readonly InvitationRow[];
  identities: ReadonlyMap<string, MemberIdentity>;
  coverUrl: string | null;
  externalOrg: string;
}

/** Distinct set names in order of first appearance. */
export function setNames(sheets: readonly SheetView[]): string[] {
  return [...new Set(sheets.map((s) => s.set))];
}

export function toProjectView(row: ProjectRow, me: Me, parts: ProjectParts, now = Date.now()): ProjectView {
  const mine = parts.members.find((m) => m.user_id === me.id);
  const sheets = parts.sheets.map((s) => toSheetView(s, now));
  const touched = row.updated_at ?? row.created_at;
  return {
    id: row.id,
    name: row.name,
    site: text(row.site),
    client: text(row.client),
    code: text(row.code),
    color: row.color || DEFAULT_PROJECT_COLOR,
    myRole: mine?.role ?? (row.owner_id === me.id ? "owner" : "viewer"),
    updated: relativeTime(touched, "ko", now),
    updatedEn: relativeTime(touched, "en", now),
    favorite: Boolean(row.favorite),
    folderId: orNull(row.folder_id),
    orgId: orNull(row.org_id),
    lat: orNull(row.lat),
    lng: orNull(row.lng),
    projectType: orNull(row.project_type),
    members: [
      ...parts.members.filter((m) => m.status === "active").map((m) => activeMemberEntry(m, me, parts.identities)),
      ...parts.invitations.map((i) => invitationMemberEntry(i, parts.externalOrg)),
    ],
    sets: setNames(sheets),
    sheets,
    coverUrl: parts.coverUrl,
  };
}
