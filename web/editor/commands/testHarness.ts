// Commands over a real store with spy callbacks, for the command tests.
import { vi } from "vitest";
import type { Markup } from "../../markups/markup";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { KO_DICTIONARY } from "../../text/dictionary";
import { translatorFor } from "../../text/translator";
import { AnnotationStore } from "../store/annotationStore";
import { createEditorTools } from "../tools/registry";
import type { ToolId } from "../tools/types";
import type { CommandContext, CommandState } from "./context";
import { createEditorCommands } from "./index";

export function commandHarness(state: Partial<CommandState> = {}) {
  const store = new AnnotationStore();
  const session = { broadcastMarkupDelta: vi.fn(), dropFromOverlay: vi.fn(), notifyLocalMarkupsChanged: vi.fn() };
  const s: CommandState = {
    activeFileId: "f1",
    pageIndex: 2,
    readOnly: false,
    permission: null,
    activeLayer: null,
    lockedLayers: new Set(),
    preset: null,
    selection: new Set(),
    currentUserId: "me",
    session,
    ...state,
  };
  const statuses: string[] = [];
  let active: ToolId = "select";
  const panels = { openMaterialPanel: vi.fn(), openToolChest: vi.fn(), activateCountSubject: vi.fn() };
  const ctx: CommandContext = {
    store,
    tools: createEditorTools(translatorFor("ko")),
    state: () => s,
    dictionary: () => KO_DICTIONARY,
    setSelection: (ids) => (s.selection = ids),
    setActiveTool: (id) => (active = id),
    setPreset: (preset) => (s.preset = preset),
    setStatus: (text) => statuses.push(text),
    markOwnerEdited: vi.fn(),
    panels,
  };
  const commands = createEditorCommands(ctx);
  /** Puts markups into the store as loading does: outside the history. */
  const load = (...markups: Markup[]) => store.applyBatch(markups.map((annotation) => ({ op: "add" as const, annotation })), { record: false });
  const undoDepth = () => {
    let n = 0;
    while (store.undo()) n++;
    return n;
  };
  return { ctx, commands, store, s, session, panels, statuses, load, undoDepth, active: () => active, last: () => statuses.at(-1) };
}

export type CommandHarness = ReturnType<typeof commandHarness>;

export const rect = (fields: Partial<Markup> = {}) =>
  testMarkup({ fileId: "f1", pageIndex: 2, geometry: { type: "rect", points: rectPoints(0, 0, 10, 10) }, ...fields });
