// The editor's commands over one store: the only way the canvas, lists and panels change markups.
import type { MaterialPayload, Markup, MarkupStatus, MarkupStyle, Point } from "../../markups/markup";
import type { ReviewStatus } from "../../markups/reviewStatus";
import type { ChestTool } from "../store/toolChest";
import type { ToolId } from "../tools/types";
import { copyMarkups, duplicateMarkups, pasteMarkups, type MarkupClipboard } from "./clipboard";
import type { CommandContext } from "./context";
import { redo, undo } from "./history";
import { addAnnotation, addAnnotations, clearSelection, deleteMarkups, moveMarkups, pruneSelection, selectAllOnPage, selectMarkups } from "./markups";
import { materialPinInput } from "./material";
import { orderMarkups } from "./order";
import { applyOwnerDelta, type OwnerDeltaTarget } from "./ownerDelta";
import {
  assignMaterial,
  endGesture,
  type EditGesture,
  renameLayer,
  renameMarkup,
  setLayer,
  setMarkupStatus,
  setSelectionStyle,
  setStrokeColor,
  setSubject,
  setThickness,
  setUnitPrice,
} from "./properties";
import { publishMarkups, setReviewStatus } from "./review";
import { commitCallout, commitText, moveCalloutTip, openTextEdit, resizeCalloutBox, type CalloutInputState, type TextInputState } from "./text";
import { activateChestTool, escape, saveAsTool, switchTool, type EscapeTarget } from "./tools";

export type { ArmedPreset, CommandContext, CommandPanels, CommandSession, CommandState } from "./context";
export type { CalloutInputState, TextInputState } from "./text";
export type { EscapeTarget } from "./tools";
export type { OwnerDeltaTarget } from "./ownerDelta";
export { DRAWING_TOOLS, toolOfTemplate } from "./tools";
export { calloutEditorPosition, clampEditorPosition, textEditorPosition } from "./text";

export interface EditorCommands {
  readonly context: CommandContext;
  readonly clipboard: MarkupClipboard;
  addAnnotation(markup: Markup): void;
  /** Several new markups as one undoable step; returns their ids. */
  addAnnotations(markups: readonly Omit<Markup, "id" | "createdAt" | "updatedAt">[]): string[];
  select(ids: readonly string[], additive: boolean): void;
  selectAll(): void;
  clearSelection(): void;
  pruneSelection(): void;
  copy(): boolean;
  paste(): boolean;
  duplicate(ids: readonly string[]): void;
  delete(ids: readonly string[]): Promise<void>;
  move(ids: readonly string[], dx: number, dy: number): void;
  bringToFront(ids: readonly string[]): void;
  sendToBack(ids: readonly string[]): void;
  setReviewStatus(ids: readonly string[], status: ReviewStatus): Promise<void>;
  publish(ids: readonly string[], publish: boolean): Promise<void>;
  /** A style change; `live` ones (a slider being dragged) make one step until `endStyleGesture`. */
  setStyle(style: Partial<MarkupStyle>, live?: boolean): void;
  endStyleGesture(): void;
  setStrokeColor(ids: readonly string[], color: string): void;
  rename(id: string, label: string): void;
  setMarkupStatus(id: string, status: MarkupStatus): void;
  setSubject(ids: readonly string[], text: string): void;
  setUnitPrice(ids: readonly string[], value: number | undefined): void;
  setLayer(ids: readonly string[], name: string): void;
  renameLayer(oldName: string, newName: string): void;
  setThickness(id: string, metres: number): void;
  calloutTip(id: string, point: Point): void;
  calloutBox(id: string, topLeft: Point, bottomRight: Point): void;
  /** The editor for an existing text or callout; null when refused (the reason is shown). */
  openTextEdit(id: string, anchor: Point, fontSize: number): TextInputState | null;
  commitText(input: TextInputState, text: string): Promise<void>;
  commitCallout(input: CalloutInputState, text: string, editorWidth: number): void;
  materialPinInput(point: Point): void;
  assignMaterial(id: string, payload: MaterialPayload): void;
  switchTool(tool: ToolId): boolean;
  activateChestTool(tool: ChestTool): boolean;
  saveAsTool(addMyTool: (markup: Markup) => { name: string }): void;
  undo(): void;
  redo(): void;
  escape(activeTool: ToolId, targets: readonly EscapeTarget[]): boolean;
  /** A peer's delta, after the session let it through: an owner's change of this user's own markups. */
  applyOwnerDelta(upserts: readonly Markup[], deletes: readonly string[], target: OwnerDeltaTarget): void;
}

export function createEditorCommands(ctx: CommandContext): EditorCommands {
  const clipboard: MarkupClipboard = { items: [] };
  let gestures = 0;
  let gesture: EditGesture | null = null;
  const endStyleGesture = () => {
    if (gesture) endGesture(ctx, gesture);
    gesture = null;
  };
  return {
    context: ctx,
    clipboard,
    addAnnotation: (markup) => addAnnotation(ctx, markup),
    addAnnotations: (markups) => addAnnotations(ctx, markups),
    select: (ids, additive) => selectMarkups(ctx, ids, additive),
    selectAll: () => selectAllOnPage(ctx),
    clearSelection: () => clearSelection(ctx),
    pruneSelection: () => pruneSelection(ctx),
    copy: () => copyMarkups(ctx, clipboard),
    paste: () => pasteMarkups(ctx, clipboard),
    duplicate: (ids) => duplicateMarkups(ctx, ids),
    delete: (ids) => deleteMarkups(ctx, ids),
    move: (ids, dx, dy) => moveMarkups(ctx, ids, dx, dy),
    bringToFront: (ids) => orderMarkups(ctx, ids, "front"),
    sendToBack: (ids) => orderMarkups(ctx, ids, "back"),
    setReviewStatus: (ids, status) => setReviewStatus(ctx, ids, status),
    publish: (ids, publish) => publishMarkups(ctx, ids, publish),
    setStyle: (style, live) => {
      if (!live) endStyleGesture();
      else gesture ??= { key: `style-${++gestures}`, changed: new Set() };
      setSelectionStyle(ctx, style, live ? gesture! : undefined);
    },
    endStyleGesture,
    setStrokeColor: (ids, color) => setStrokeColor(ctx, ids, color),
    rename: (id, label) => renameMarkup(ctx, id, label),
    setMarkupStatus: (id, status) => setMarkupStatus(ctx, id, status),
    setSubject: (ids, text) => setSubject(ctx, ids, text),
    setUnitPrice: (ids, value) => setUnitPrice(ctx, ids, value),
    setLayer: (ids, name) => setLayer(ctx, ids, name),
    renameLayer: (oldName, newName) => renameLayer(ctx, oldName, newName),
    setThickness: (id, metres) => setThickness(ctx, id, metres),
    calloutTip: (id, point) => moveCalloutTip(ctx, id, point),
    calloutBox: (id, topLeft, bottomRight) => resizeCalloutBox(ctx, id, topLeft, bottomRight),
    openTextEdit: (id, anchor, fontSize) => openTextEdit(ctx, id, anchor, fontSize),
    commitText: (input, text) => commitText(ctx, input, text),
    commitCallout: (input, text, width) => commitCallout(ctx, input, text, width),
    materialPinInput: (point) => materialPinInput(ctx, point),
    assignMaterial: (id, payload) => assignMaterial(ctx, id, payload),
    switchTool: (tool) => switchTool(ctx, tool),
    activateChestTool: (tool) => activateChestTool(ctx, tool),
    saveAsTool: (addMyTool) => saveAsTool(ctx, addMyTool),
    undo: () => undo(ctx),
    redo: () => redo(ctx),
    escape: (activeTool, targets) => escape(ctx, activeTool, targets),
    applyOwnerDelta: (upserts, deletes, target) => applyOwnerDelta(ctx, upserts, deletes, target),
  };
}
