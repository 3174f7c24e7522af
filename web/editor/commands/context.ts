// What the editor's commands act on: the store, the tools and the controller's state.
import type { ProjectRole } from "../../core/identity/project-roles";
import type { Markup, MarkupStyle } from "../../markups/markup";
import type { ReviewStatus } from "../../markups/reviewStatus";
import type { Dictionary } from "../../text/dictionary";
import type { AnnotationStore } from "../store/annotationStore";
import type { ToolPermission } from "../store/toolPermission";
import type { EditorTools, StylePreset, ToolId } from "../tools/types";

/** A tool chest template armed for the next markups: its style and what `addAnnotation` applies. */
export interface ArmedPreset extends StylePreset {
  style: MarkupStyle;
  reviewStatus?: ReviewStatus;
  subject?: string;
  countSubject?: string;
}

/** Read at each command, so commands always see the controller's latest state. */
export interface CommandState {
  activeFileId: string | null;
  pageIndex: number;
  readOnly: boolean;
  role?: ProjectRole;
  currentUserId?: string;
  /** Present while a collaboration session is available. */
  permission: ToolPermission | null;
  activeLayer: string | null;
  lockedLayers: ReadonlySet<string>;
  preset: ArmedPreset | null;
  selection: ReadonlySet<string>;
  onOwnerEditMarkup?: (markup: Markup) => Promise<number>;
  onDeleteMarkups?: (ids: string[]) => Promise<unknown>;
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
}

/** Another author's markup: its author is set and is not the user. */
export function isOtherAuthor(markup: Markup, userId: string | undefined): boolean {
  return !!markup.author && markup.author !== userId;
}
