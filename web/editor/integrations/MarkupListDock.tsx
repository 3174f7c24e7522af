// The markup list docked under the canvas (with its resize bar) or floating at the right.
import { useState } from "react";
import type { ProjectRole } from "../../core/identity/project-roles";
import type { Calibration } from "../../markups/calibration";
import type { Markup } from "../../markups/markup";
import { ResizeHandle } from "../../markups/takeoff/ResizeHandle";
import { TakeoffTable, type AreaUnit } from "../../markups/takeoff/TakeoffTable";
import type { TakeoffScope } from "../../markups/takeoff/listRows";
import type { Dictionary } from "../../text/dictionary";
import type { EditorCommands } from "../commands";
import { clampDockedListHeight, MARKUP_LIST_RIGHT_WIDTH, PANEL_SLOTS } from "./panelLayout";
import { SlotPanel } from "./SlotPanel";

export type MarkupListDockSide = "bottom" | "right";

export interface MarkupListDockProps {
  dictionary: Dictionary;
  shown: readonly Markup[];
  calibrationOf(markup: Markup): Calibration | undefined;
  selection: ReadonlySet<string>;
  commands: EditorCommands;
  onCenter(point: { x: number; y: number }): void;
  pageIndex: number;
  fileId: string;
  authorNames: Readonly<Record<string, string>>;
  currentUserId?: string;
  role?: ProjectRole;
  onPublish?: (ids: string[], publish: boolean) => void;
  onDelete?: (ids: string[]) => void;
  onClose(): void;
  /** Where the list sits; the toolbar's annotations item docks it on the right. */
  dock: MarkupListDockSide;
  onDockChange(dock: MarkupListDockSide): void;
  /** The editor's area unit, which its area panel and legend follow too. */
  areaUnit: AreaUnit;
  onAreaUnitChange(unit: AreaUnit): void;
}

export function MarkupListDock(p: MarkupListDockProps) {
  const { dock, onDockChange: setDock } = p;
  const [mode, setMode] = useState<"takeoff" | "review">("review");
  const [height, setHeight] = useState(280);
  const [scope, setScope] = useState<TakeoffScope>("all");
  const { commands } = p;
  const table = (
    <TakeoffTable
      annotations={p.shown}
      calibrationFor={p.calibrationOf}
      selectedIds={p.selection}
      onSelect={(ids) => commands.select(ids, false)}
      onCenter={p.onCenter}
      onHover={() => {}}
      onRename={(id, label) => commands.rename(id, label)}
      onStatusChange={(id, status) => commands.setMarkupStatus(id, status)}
      onReviewStatusChange={(ids, status) => void commands.setReviewStatus(ids, status)}
      onSubjectChange={(ids, subject) => commands.setSubject(ids, subject)}
      onUnitPriceChange={(ids, price) => commands.setUnitPrice(ids, price ?? undefined)}
      onLayerChange={(ids, layer) => commands.setLayer(ids, layer)}
      onColorChange={(ids, color) => commands.setStrokeColor(ids, color)}
      mode={dock === "right" ? "review" : mode}
      onModeChange={setMode}
      dock={dock}
      onDockChange={setDock}
      areaUnit={p.areaUnit}
      onAreaUnitChange={p.onAreaUnitChange}
      onClose={p.onClose}
      currentPageIndex={p.pageIndex}
      currentFileId={p.fileId}
      scope={scope}
      onScopeChange={setScope}
      currentUserId={p.currentUserId ?? null}
      myRole={p.role ?? null}
      onPublish={p.onPublish}
      onDelete={p.onDelete}
      authorNames={p.authorNames}
    />
  );
  if (dock === "right") {
    const text = p.dictionary.integrations;
    return (
      <SlotPanel slot={{ ...PANEL_SLOTS.annotationsList, width: MARKUP_LIST_RIGHT_WIDTH }} title={p.dictionary.markupsList.title + text.markupListReview} open onClose={p.onClose}>
        <div style={{ height: "min(70vh, 620px)", display: "flex", flexDirection: "column" }}>{table}</div>
      </SlotPanel>
    );
  }
  return (
    <div style={{ height, display: "flex", flexDirection: "column", flex: "none" }}>
      <ResizeHandle height={height} onResize={(next) => setHeight(clampDockedListHeight(next, window.innerHeight))} />
      {table}
    </div>
  );
}
