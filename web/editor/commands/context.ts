// What the editor's commands act on: the store, the tools and the controller's state.
import type { ProjectRole } from "../../core/identity/project-roles";
import type { Calibration } from "../../markups/calibration";
import type { Markup, MarkupStyle } from "../../markups/markup";
import type { ReviewStatus } from "../../markups/reviewStatus";
import type { Dictionary } from "../../text/dictionary";
import type { ReadOnlyReason } from "../contract";
import type { AnnotationStore } from "../store/annotationStore";
import type { ToolPermission } from "../store/toolPermission";
import type { EditorTools, PaletteEntry, StylePreset, ToolId } from "../tools/types";

/** A tool chest template armed for the next markups: its style and what `addAnnotation` applies. */
export interface ArmedPreset extends StylePreset {
  style: MarkupStyle;
  reviewStatus?: ReviewStatus;
  subject?: string;
  countSubject?: string;
}

/** The live session's sending side, present while a collaboration session is active. */
export interface CommandSession {
  broadcastMarkupDelta(upserts: readonly Markup[], deletes: readonly string[]): void;
  dropFromOverlay(ids: readonly string[]): void;
  notifyLocalMarkupsChanged(): void;
}

/** Read at each command, so commands always see the controller's latest state. */
export interface CommandState {
  activeFileId: string | null;
  pageIndex: number;
  readOnly: boolean;
  readOnlyReason?: ReadOnlyReason;
  role?: ProjectRole;
  currentUserId?: string;
  /** Present while a collaboration session is available. */
  permission: ToolPermission | null;
  activeLayer: string | null;
  lockedLayers: ReadonlySet<string>;
  preset: ArmedPreset | null;
  selection: ReadonlySet<string>;
  /** What the user sees: the store merged with the live overlay; the store's markups when absent. */
  shown?: readonly Markup[];
  session?: CommandSession | null;
  onOwnerEditMarkup?: (markup: Markup) => Promise<number>;
  onDeleteMarkups?: (ids: string[]) => Promise<unknown>;
  onPublishMarkups?: (ids: string[], publish: boolean) => Promise<number>;
  onSetReview?: (ids: string[], status: ReviewStatus) => Promise<unknown>;
}

/** What the commands open in the chrome; each is optional so a missing panel is skipped. */
export interface CommandPanels {
  openMaterialPanel?(id: string): void;
  openToolChest?(): void;
  /** Adds a count subject with its palette colour when missing and makes it active. */
  activateCountSubject?(name: string, entry: PaletteEntry): void;
}

export interface CommandContext {
  store: AnnotationStore;
  tools: EditorTools;
  state(): CommandState;
  dictionary(): Dictionary;
  setSelection(ids: ReadonlySet<string>): void;
  setActiveTool(id: ToolId): void;
  setPreset(preset: ArmedPreset | null): void;
  setStatus(text: string): void;
  /** Ids of other authors' markups the owner changed here; they win over the live overlay. */
  markOwnerEdited(ids: readonly string[]): void;
  panels?: CommandPanels;
  /** The calibration of a markup's page, for measured quantities. */
  calibrationOf?(markup: Markup): Calibration | undefined;
}

/** Another author's markup: its author is set and is not the user. */
export function isOtherAuthor(markup: Markup, userId: string | undefined): boolean {
  return !!markup.author && markup.author !== userId;
}

export function shownMarkups(ctx: CommandContext): readonly Markup[] {
  return ctx.state().shown ?? ctx.store.getAll();
}

export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));
