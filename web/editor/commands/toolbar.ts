// The toolbar's item model, handed to the React toolbar: ids, icons, labels and when an item
// is active. Panels that are not built in this editor are left out.
import type { IconName } from "../../core/ui/icon";
import type { Dictionary } from "../../text/dictionary";
import type { ToolId } from "../tools/types";

export const TOOLBAR_PANELS = [
  "ai",
  "issues",
  "rfi",
  "approval",
  "markups-list",
  "compare",
  "takeoffDiff",
  "annotationsList",
  "collab",
  "tool-chest",
  "title-block",
  "layers",
  "legend",
  "search",
] as const;
export type ToolbarPanel = (typeof TOOLBAR_PANELS)[number];

type ToolLabelKey = keyof Dictionary["toolbar"]["tools"];
const TOOL_LABELS: Readonly<Record<ToolId, ToolLabelKey>> = {
  select: "select",
  pan: "pan",
  calibrate: "calibrate",
  "measure-area": "measureArea",
  "measure-length": "measureLength",
  "measure-count": "measureCount",
  "dynamic-fill": "dynamicFill",
  "markup-rect": "markupRect",
  "markup-text": "markupText",
  "markup-cloud": "markupCloud",
  "markup-callout": "markupCallout",
  "markup-arrow": "markupArrow",
  "markup-highlight": "markupHighlight",
  "markup-oval": "markupOval",
  "markup-polyline": "markupPolyline",
  "ai-measure": "aiMeasure",
  "symbol-stamp": "symbolStamp",
  "material-pin": "materialPin",
};

export function toolLabel(d: Dictionary, tool: ToolId): string {
  return d.toolbar.tools[TOOL_LABELS[tool]];
}

export interface ToolbarButton {
  kind: "tool" | "panel";
  id: string;
  icon: IconName;
  label: string;
  tool?: ToolId;
  panel?: ToolbarPanel;
  /** Drawn in the AI style. */
  ai?: boolean;
}
export interface ToolbarFlyout {
  kind: "flyout";
  id: string;
  icon: IconName;
  label: string;
  items: ToolbarButton[];
}
export interface ToolbarSeparator {
  kind: "separator";
  id: string;
}
export type ToolbarItem = ToolbarButton | ToolbarFlyout | ToolbarSeparator;

export interface ToolbarOptions {
  dictionary: Dictionary;
  localOnly: boolean;
  /** A guest's read-only view: only moving about, searching and reading the published markups. */
  viewOnly?: boolean;
  /** Every panel this editor has, with its label when the label is not the toolbar's own. */
  panels: Partial<Record<ToolbarPanel, string | true>>;
}

const LOCAL_ONLY_LEFT_OUT: ReadonlySet<string> = new Set(["tool:material-pin", "sep-ai", "tool:ai-measure", "panel:ai", "panel:collab"]);
const VIEW_ONLY_KEPT: ReadonlySet<string> = new Set(["tool:select", "tool:pan", "sep-review", "panel:markups-list", "sep-views", "flyout:views", "panel:layers", "panel:legend", "panel:search"]);

export function toolbarItems({ dictionary: d, localOnly, viewOnly = false, panels }: ToolbarOptions): ToolbarItem[] {
  const t = d.toolbar.tools;
  const own: Partial<Record<ToolbarPanel, string>> = { approval: t.approval, takeoffDiff: t.takeoffDiffPanel, collab: t.collab, "title-block": t.titleBlock };
  const tool = (id: ToolId, icon: IconName, ai?: boolean): ToolbarButton => ({ kind: "tool", id: `tool:${id}`, icon, label: toolLabel(d, id), tool: id, ...(ai && { ai }) });
  const panel = (id: ToolbarPanel, icon: IconName, ai?: boolean): ToolbarButton | null => {
    const given = panels[id];
    const label = given === true ? own[id] : given;
    return label ? { kind: "panel", id: `panel:${id}`, icon, label, panel: id, ...(ai && { ai }) } : null;
  };
  const sep = (id: string): ToolbarSeparator => ({ kind: "separator", id });
  const flyout = (id: string, icon: IconName, label: string, items: (ToolbarButton | null)[]): ToolbarFlyout => ({
    kind: "flyout",
    id,
    icon,
    label,
    items: items.filter((i): i is ToolbarButton => i !== null && (!viewOnly || VIEW_ONLY_KEPT.has(i.id))),
  });
  const all: (ToolbarItem | null)[] = [
    tool("select", "cursor"),
    tool("pan", "hand"),
    sep("sep-measure"),
    flyout("flyout:measure", "area", t.measureFlyout, [
      tool("calibrate", "calibrate"),
      tool("measure-area", "area"),
      tool("measure-length", "length"),
      tool("measure-count", "count"),
      tool("dynamic-fill", "magic"),
    ]),
    sep("sep-shapes"),
    tool("markup-rect", "rect"),
    tool("markup-oval", "oval"),
    tool("markup-cloud", "cloud"),
    tool("markup-arrow", "arrow"),
    tool("markup-polyline", "polyline"),
    tool("markup-highlight", "highlight"),
    tool("markup-text", "text"),
    tool("markup-callout", "callout"),
    tool("material-pin", "package"),
    sep("sep-ai"),
    tool("ai-measure", "sparkle", true),
    panel("ai", "magic", true),
    sep("sep-review"),
    panel("issues", "comment"),
    panel("rfi", "pin"),
    panel("approval", "check"),
    panel("markups-list", "grid"),
    panel("compare", "history"),
    panel("takeoffDiff", "area"),
    panel("annotationsList", "comment"),
    panel("collab", "user"),
    sep("sep-views"),
    flyout("flyout:views", "layers", t.viewsFlyout, [
      panel("tool-chest", "layers"),
      panel("title-block", "folder"),
      panel("layers", "layers"),
      panel("legend", "eye"),
      panel("search", "search"),
    ]),
  ];
  const kept = all.filter(
    (item): item is ToolbarItem =>
      !!item && !(localOnly && LOCAL_ONLY_LEFT_OUT.has(item.id)) && !(viewOnly && !VIEW_ONLY_KEPT.has(item.id)) && !(item.kind === "flyout" && item.items.length === 0),
  );
  // No separator at either end or next to another.
  const items: ToolbarItem[] = [];
  for (const item of kept) {
    if (item.kind === "separator" && (items.length === 0 || items.at(-1)!.kind === "separator")) continue;
    items.push(item);
  }
  if (items.at(-1)?.kind === "separator") items.pop();
  return items;
}

export interface ToolbarView {
  activeTool: ToolId;
  openPanels: ReadonlySet<ToolbarPanel>;
  /** The markup list docked on the right lights the annotations-list item. */
  markupListDockedRight: boolean;
}

export function toolbarItemActive(item: ToolbarItem, view: ToolbarView): boolean {
  if (item.kind === "separator") return false;
  if (item.kind === "flyout") return item.items.some((child) => toolbarItemActive(child, view));
  if (item.tool) return item.tool === view.activeTool;
  const panel = item.panel!;
  if (panel === "tool-chest" && view.activeTool === "symbol-stamp") return true;
  if (panel === "annotationsList" && view.markupListDockedRight) return true;
  return view.openPanels.has(panel);
}
