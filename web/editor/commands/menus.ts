// The canvas's context menu: over a markup, or over empty paper.
import type { Markup, Point } from "../../markups/markup";
import { labelOfReviewStatus, type ReviewStatus } from "../../markups/reviewStatus";
import type { Dictionary } from "../../text/dictionary";
import type { ToolId } from "../tools/types";
import { shownMarkups } from "./context";
import type { EditorCommands } from "./index";
import { mayReview } from "./review";
import { toolLabel } from "./toolbar";

export interface MenuItem {
  id: string;
  label: string;
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
  run(): void;
}
export type MenuEntry = MenuItem | "separator";

const MENU_REVIEW: readonly ReviewStatus[] = ["approved", "rejected", "completed", "none"];
const MARKUP_TOOLS: readonly ToolId[] = ["measure-area", "measure-length", "markup-rect", "markup-text"];
const PAPER_TOOLS: readonly ToolId[] = ["select", ...MARKUP_TOOLS];

export interface MenuHost {
  commands: EditorCommands;
  dictionary: Dictionary;
  /** Opens the text editor on a text or callout, at the menu's place. */
  editContent(markup: Markup, at: Point): void;
  /** Present while the tool chest can save tools. */
  addMyTool?(markup: Markup): { name: string };
}

const toolItems = (host: MenuHost, tools: readonly ToolId[]): MenuItem[] =>
  tools.map((tool) => ({ id: `tool:${tool}`, label: toolLabel(host.dictionary, tool), run: () => void host.commands.switchTool(tool) }));

/**
 * The menu for a right click on the shown markup hitId, which becomes the selection
 * unless it is already selected; the items act on the whole selection then.
 */
export function markupMenu(host: MenuHost, hitId: string, at: Point): MenuEntry[] {
  const { commands, dictionary: d } = host;
  const ctx = commands.context;
  // A markup of the live overlay is shown without being in the store.
  const hit = ctx.store.getById(hitId) ?? shownMarkups(ctx).find((m) => m.id === hitId);
  if (!hit) return paperMenu(host);
  const selection = ctx.state().selection;
  if (!selection.has(hitId)) commands.select([hitId], false);
  const targets = selection.has(hitId) ? [...selection] : [hitId];
  const count = targets.length;
  const entries: MenuEntry[] = [];
  if (count === 1 && (hit.type === "text" || hit.type === "callout")) {
    entries.push({ id: "editContent", label: d.menu.editContent, run: () => host.editContent(hit, at) });
  }
  entries.push(
    { id: "delete", label: count > 1 ? `${d.menu.delete} (${count})` : d.menu.delete, shortcut: "Del", danger: true, run: () => void commands.delete(targets) },
    { id: "duplicate", label: d.menu.duplicate, run: () => commands.duplicate(targets) },
    { id: "copy", label: d.menu.copy, shortcut: "⌘C", run: () => void commands.copy() },
  );
  const addMyTool = host.addMyTool;
  if (addMyTool) entries.push({ id: "saveAction", label: d.toolChest.saveAction, run: () => commands.saveAsTool(addMyTool) });
  entries.push(
    "separator",
    { id: "bringFront", label: d.menu.bringFront, shortcut: "]", run: () => commands.bringToFront(targets) },
    { id: "sendBack", label: d.menu.sendBack, shortcut: "[", run: () => commands.sendToBack(targets) },
  );
  if (mayReview(ctx)) {
    entries.push(
      "separator",
      ...MENU_REVIEW.map((status) => ({
        id: `review:${status}`,
        label: `${d.markupsList.review.column} → ${labelOfReviewStatus(status, d.reviewStatus)}`,
        run: () => void commands.setReviewStatus(targets, status),
      })),
    );
  }
  entries.push("separator", ...toolItems(host, MARKUP_TOOLS));
  return entries;
}

export function paperMenu(host: MenuHost): MenuEntry[] {
  const { commands, dictionary: d } = host;
  const ctx = commands.context;
  const entries: MenuEntry[] = [
    { id: "selectAll", label: d.menu.selectAll, shortcut: "⌘A", disabled: ctx.store.getAll().length === 0, run: () => commands.selectAll() },
  ];
  if (ctx.state().selection.size > 0) entries.push({ id: "deselect", label: d.menu.deselect, shortcut: "Esc", run: () => commands.clearSelection() });
  if (commands.clipboard.items.length > 0) entries.push({ id: "paste", label: d.menu.paste, shortcut: "⌘V", run: () => void commands.paste() });
  entries.push("separator", ...toolItems(host, PAPER_TOOLS));
  return entries;
}
