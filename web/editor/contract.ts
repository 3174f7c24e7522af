// The one way callers embed the drawing editor. This file imports no editor code, so a
// caller can type its props and load the module only when a drawing is opened.
import type { ComponentType, ReactNode } from "react";
import type { ProjectRole } from "../core/identity/project-roles";
import type { JournalMarkups, PersistMarkups } from "../markups/callbacks";
import type { Calibration } from "../markups/calibration";
import type { Markup } from "../markups/markup";
import type { ReviewStatus } from "../markups/reviewStatus";

/** A drawing handed to the editor: its bytes, file name and media type. */
export interface EditorFile {
  bytes: Uint8Array;
  name: string;
  type: string;
}

export type ReadOnlyReason = "version" | "offline" | "share";

export type { JournalMarkups, PersistMarkups };

export interface EditorMember {
  id: string;
  name: string;
  color: string;
  role: ProjectRole;
  /** For mention suggestions and name tooltips; absent where the caller has none. */
  email?: string;
  /** "invited": a pending invitation, whose id is the invitation's; absent means active. */
  status?: "active" | "invited";
}

export interface IssuesContext {
  projectId: string;
  sheetId: string;
  chainId?: string;
  sheetNo?: string;
  members: EditorMember[];
  role: ProjectRole;
  onLoadIssues?: () => Promise<readonly object[]>;
  /** Gives the new invitation's token, or nothing. */
  onInvite?: (email: string, role: ProjectRole) => Promise<string | undefined | null>;
  onResolveSheetBytes?: (sheetId: string) => Promise<Uint8Array | undefined | null>;
  onOpenRfqTab?: () => void;
  focusIssueId?: string;
  focusMarkupId?: string;
}

export interface RfiContext {
  projectId: string;
  sheetId: string;
  chainId?: string;
  members: EditorMember[];
  role: ProjectRole;
  onLoadRfis?: () => Promise<readonly object[]>;
  focusRfiId?: string;
}

export interface DrawingPinSpot {
  x: number;
  y: number;
  page: number;
}

export interface FocusDrawingPin extends DrawingPinSpot {
  nonce: number;
}

export interface SheetVersionContext {
  projectId: string;
  sheetNo: string;
  currentSheetId: string;
  /** Opens the version compare at once with this earlier version of the chain loaded. */
  compareWithSheetId?: string;
}

export interface DrawingEditorProps {
  initialFile?: EditorFile;
  onSaveToSheet?: (pdfBytes: Uint8Array) => Promise<unknown>;
  readOnly?: boolean;
  readOnlyReason?: ReadOnlyReason;
  myRole?: ProjectRole;
  currentUserId?: string;
  online?: boolean;
  /** Resolves with every author's live markups, `author` set. */
  onLoadMarkups?: () => Promise<Markup[]>;
  onPersistMarkups?: PersistMarkups;
  onPersistOfflineMarkups?: PersistMarkups;
  onAutoShareMarkups?: PersistMarkups;
  onJournalMarkups?: JournalMarkups;
  /** Resolves with the number of rows changed. */
  onPublishMarkups?: (ids: string[], publish: boolean) => Promise<number>;
  onDeleteMarkups?: (ids: string[]) => Promise<unknown>;
  /** Resolves with the number of rows changed. */
  onOwnerEditMarkup?: (markup: Markup) => Promise<number>;
  /** Rejects with `MarkupReviewFailed` {affected, requested} on a partial write. */
  onSetReview?: (ids: string[], status: ReviewStatus) => Promise<unknown>;
  /** Page index (as a string) → calibration. */
  initialCalibrations?: Readonly<Record<string, Calibration>>;
  onPersistCalibration?: (pageIndex: number, calibration: Calibration | null) => void;
  issuesCtx?: IssuesContext;
  rfiCtx?: RfiContext;
  armDrawingPinNonce?: number;
  onDrawingPinCaptured?: (spot: DrawingPinSpot) => void;
  focusDrawingPin?: FocusDrawingPin;
  changeReviewSheetId?: string;
  sheetVersionContext?: SheetVersionContext;
  onBackToProject?: () => void;
  backToProjectLabel?: string;
  headerAccessory?: ReactNode;
}

type MarkupList = readonly Markup[];

export interface EditorModule {
  default: ComponentType<DrawingEditorProps>;
  /** The markups of that file; a markup without fileId belongs to "f0". */
  allOfFile(markups: MarkupList, fileId: string): Markup[];
  /** The user's own markups of that file (author absent or the user): all the editor ever persists. */
  mineForSync(markups: MarkupList, fileId: string, userId: string | undefined): Markup[];
  /** 1 + the greatest n of labels "R<n>" in that file; 1 when there is none. */
  nextRevisionNumberFor(markups: MarkupList, fileId: string): number;
  /** That file's AI markups still pending. */
  pendingCandidateCountFor(markups: MarkupList, fileId: string): number;
}

export interface EditorModuleSlot {
  load?: () => Promise<EditorModule>;
}

/** Filled at start-up beside `SHELL_MODULES`; callers load the editor through `loadEditorModule`. */
export const EDITOR_MODULE: EditorModuleSlot = {};

let loading: Promise<EditorModule> | undefined;

/** Loads the editor module once; a failed load may be tried again. */
export function loadEditorModule(): Promise<EditorModule> {
  const load = EDITOR_MODULE.load;
  if (!load) return Promise.reject(new Error("editor module is not registered"));
  loading ??= load().catch((error: unknown) => {
    loading = undefined;
    throw error;
  });
  return loading;
}
