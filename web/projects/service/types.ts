// Backend rows of projects and drawings, and the view models the screens use.
import type { ProjectRole } from "../../core/identity/project-roles";

export const DEFAULT_PROJECT_COLOR = "#0e9f6e";
export const UNSORTED_SET = "미분류";
export const DEFAULT_SCALE = "1:100";

export interface ProjectRow {
  id: string;
  name: string;
  site?: string | null;
  client?: string | null;
  code?: string | null;
  color?: string | null;
  owner_id: string;
  org_id?: string | null;
  folder_id?: string | null;
  favorite?: boolean | null;
  lat?: number | null;
  lng?: number | null;
  project_type?: string | null;
  created_at?: string | null;
  updated_at?: string | null;
}

export interface SheetRow {
  id: string;
  project_id: string;
  name: string;
  code?: string | null;
  scale?: string | null;
  set_name?: string | null;
  sheet_no?: string | null;
  version_no?: number | null;
  is_current?: boolean | null;
  file_type?: string | null;
  page_count?: number | null;
  storage_path?: string | null;
  thumbnail_path?: string | null;
  scan_status?: string | null;
  markup_count?: number | null;
  review_status_counts?: Record<string, number> | null;
  calibration?: Record<string, unknown> | null;
  discipline?: string | null;
  floor?: string | null;
  zone?: string | null;
  revision?: string | null;
  version_set_id?: string | null;
  superseded_by?: string | null;
  locked_at?: string | null;
  locked_by?: string | null;
  created_at?: string | null;
}

export interface MemberRow {
  project_id: string;
  user_id: string;
  role: string;
  status: string;
  invited_by?: string | null;
  created_at?: string | null;
}

export interface InvitationRow {
  id: string;
  project_id: string;
  email: string;
  token?: string | null;
  role: string;
  status: string;
  expires_at?: string | null;
}

/** An invitation waiting for the signed-in user, named by its project and its sender. */
export interface PendingInvitation {
  id: string;
  project_id: string;
  project_name: string;
  /** The sender's name, else address; empty once the sender's account is gone. */
  inviter_name: string;
  role: string;
  expires_at: string;
}

export interface FolderRow {
  id: string;
  owner_id?: string;
  name: string;
  created_at: string;
}

export interface VersionSetRow {
  id: string;
  project_id: string;
  name: string;
  issue_date: string | null;
}

export interface SheetView {
  id: string;
  code: string;
  name: string;
  scale: string;
  set: string;
  markups: number;
  ai: boolean;
  updated: string;
  opensEditor: boolean;
  storagePath: string | null;
  scanStatus: string;
  pageCount: number;
  fileType: string;
  sheetNo: string | null;
  isCurrent: boolean;
  createdAtIso: string | null;
  versionNo: number;
  versionSetId: string | null;
  supersededBy: string | null;
  revision: string | null;
  calibration: Record<string, unknown>;
  discipline: string | null;
  floor: string | null;
  zone: string | null;
  reviewStatusCounts: Record<string, number>;
  thumbnailPath: string | null;
  lockedAt: string | null;
  lockedBy: string | null;
}

export interface SheetVersionEntry {
  id: string;
  versionNo: number;
  isCurrent: boolean;
  revision: string | null;
  versionSetId: string | null;
  supersededBy: string | null;
  createdBy: null;
  createdAt: string | null;
  markupCount: number;
  storagePath: string | null;
  fileType: string | null;
}

export interface MemberEntry {
  id: string;
  name: string;
  email: string;
  org: string;
  role: string;
  status: "active" | "invited";
  initial: string;
  color: string;
  inviteToken?: string | null;
}

export interface FolderEntry {
  id: string;
  name: string;
  createdAt: string;
}

export interface ProjectView {
  id: string;
  name: string;
  site: string;
  client: string;
  code: string;
  color: string;
  myRole: ProjectRole | string;
  updated: string;
  updatedEn: string;
  favorite: boolean;
  folderId: string | null;
  orgId: string | null;
  lat: number | null;
  lng: number | null;
  projectType: string | null;
  members: MemberEntry[];
  sets: string[];
  sheets: SheetView[];
  coverUrl: string | null;
}

/** The signed-in user as the project list needs them. */
export interface Me {
  id: string;
  name: string;
  email: string;
}
