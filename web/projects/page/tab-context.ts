// What the project page hands to every tab: the project, the language and the router's
// actions on it.
import type { ProjectTab } from "../../core/router/paths";
import type { ProjectFocus } from "../../core/router/project-focus";
import type { Lang } from "../../text/language";
import type { Translator } from "../../text/translator";
import type { ProjectFields, ProjectView, SheetFields, SheetVersionEntry, SheetView, VersionSetRow } from "../service";
import type { BulkDeleteOutcome } from "../sheets/bulk-delete";

export interface UploadOptions {
  matchExisting: boolean;
  carryForward: boolean;
  versionSetId?: string | null;
  floorByIndex?: Readonly<Record<number, string | null>>;
  surveyId?: string;
}

export interface CarryPreview {
  count: number;
  flag?: string;
  readFail?: boolean;
}

export interface OpenSheetOptions {
  readOnly?: boolean;
  focusIssueId?: string;
  focusRfiId?: string;
  focusMarkupId?: string;
  focusDrawingPin?: { page: number; x: number; y: number };
  /** An earlier version of the sheet's chain to compare with at once. */
  compareWithSheetId?: string;
}

export interface ProjectPageActions {
  onOpenSheet: (sheet: SheetView | null, options?: OpenSheetOptions) => void;
  onUpload: (projectId: string, files: readonly File[], setName: string, options: UploadOptions) => Promise<void>;
  onMergeSheets: (projectId: string, sheetIds: readonly string[], name: string, setName: string) => Promise<void>;
  onListVersions: (sheetNo: string) => Promise<SheetVersionEntry[]>;
  onListVersionSets: () => Promise<VersionSetRow[]>;
  onCreateVersionSet: (name: string, issueDate: string | null) => Promise<VersionSetRow | null>;
  onPreviewCarry: (file: File, matchExisting: boolean) => Promise<CarryPreview>;
  onDeleteSheet: (sheet: SheetView) => Promise<void>;
  /** Deletes the drawings in turn; the list reloads once, after the last. */
  onDeleteSheets: (sheets: readonly SheetView[]) => Promise<BulkDeleteOutcome>;
  onLockSheet: (sheet: SheetView, locked: boolean) => Promise<void>;
  onUpdateSheetMeta: (sheetId: string, fields: SheetFields) => Promise<void>;
  onInvite: (email: string, role: string) => Promise<void>;
  onCopyInviteLink: (invitationId: string) => Promise<string>;
  onChangeRole: (userId: string, role: string) => void;
  onRemove: (userId: string) => void;
  onTransferOwnership: (userId: string) => void;
  onLeave: () => void;
  onRevoke: (invitationId: string) => void;
  /** True once the change is saved. */
  onSave: (fields: ProjectFields) => Promise<boolean>;
  onDelete: () => void;
}

export interface ProjectTabContext extends ProjectPageActions {
  project: ProjectView;
  t: Translator;
  lang: Lang;
  meId: string;
  setTab: (tab: ProjectTab) => void;
  features: Readonly<Record<string, boolean>>;
  focus: ProjectFocus;
}
