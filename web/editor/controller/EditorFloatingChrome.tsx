// The chrome floating over the canvas: document bar, toolbar, side panel (with the AI bars when
// they sit there), the count and fill bars of their tools, and the legend and layer panels.
import { useMemo, type ReactNode } from "react";
import type { Calibration } from "../../markups/calibration";
import { formatScaleLabel } from "../../markups/calibration";
import type { Markup } from "../../markups/markup";
import { CountSubjectBar } from "../chrome/CountSubjectBar";
import { DocBar } from "../chrome/DocBar";
import { EditorSidePanel } from "../chrome/EditorSidePanel";
import { EditorToolbar } from "../chrome/EditorToolbar";
import { FillThresholdBar } from "../chrome/FillThresholdBar";
import { LegendPanel } from "../chrome/LegendPanel";
import { MeasuredAreaPanel } from "../chrome/MeasuredAreaPanel";
import { SheetStrip, type StripFile } from "../chrome/SheetStrip";
import type { EditorCommands } from "../commands";
import type { AreaUnit } from "../../markups/takeoff/TakeoffTable";
import { MarkupStylePanel } from "../commands/MarkupStylePanel";
import type { ToolbarItem, ToolbarPanel } from "../commands/toolbar";
import { LayerPanel } from "../layers/LayerPanel";
import type { LayersBinding } from "../layers/useLayers";
import type { ToolId } from "../tools/types";
import type { AutosaveStatus, DeviceSaveState } from "./saveScheduler";
import type { useCountSubjects } from "./useCountSubjects";

export interface EditorFloatingChromeProps {
  areaUnit: AreaUnit;
  files: readonly StripFile[];
  activeFileId: string;
  fileName: string;
  pageIndex: number;
  pageCount: number;
  onPageChange(index: number): void;
  onSheetChange(fileId: string, page: number): void;
  onAddFile?: () => void;
  onRemoveFile?: (fileId: string) => void;
  /** Shown markups of every file, and of the active file. */
  shown: readonly Markup[];
  shownOfFile: readonly Markup[];
  calibration: Calibration | undefined;
  calibrationOf(markup: Markup): Calibration | undefined;
  autosave?: { status: AutosaveStatus; retry(): void; device: DeviceSaveState | null };
  onSave?: () => void;
  snap: { enabled: boolean; toggle(): void };
  onResetView(): void;
  toolbar: readonly ToolbarItem[];
  isToolbarItemActive(item: ToolbarItem): boolean;
  onToolbarSelect(id: string): void;
  tablet: boolean;
  toolId: ToolId;
  selection: ReadonlySet<string>;
  commands: EditorCommands;
  layers: LayersBinding;
  openPanels: ReadonlySet<ToolbarPanel>;
  closePanel(panel: ToolbarPanel): void;
  count: ReturnType<typeof useCountSubjects>;
  fill: { threshold: number; set(value: number): void };
  /** The AI command and edit bars when they sit in the side panel rather than over the canvas. */
  sidePanelAi?: ReactNode;
}

export function EditorFloatingChrome(p: EditorFloatingChromeProps) {
  const { shownOfFile } = p;
  const countByPage = useMemo(() => {
    const counts = new Map<number, number>();
    for (const m of shownOfFile) counts.set(m.pageIndex, (counts.get(m.pageIndex) ?? 0) + 1);
    return counts;
  }, [shownOfFile]);
  const showStrip = p.files.length > 1 || p.pageCount > 1;
  return (
    <>
      <DocBar
        fileName={p.fileName}
        page={p.pageIndex + 1}
        pageCount={p.pageCount}
        onPageChange={(index) => p.onPageChange(Math.max(0, Math.min(p.pageCount - 1, index)))}
        scaleApplied={!!p.calibration}
        scaleLabel={p.calibration ? formatScaleLabel(p.calibration) : "—"}
        onResetView={p.onResetView}
        onSave={p.onSave}
        hideSave={!p.onSave}
        saveStatus={p.autosave?.status}
        onSaveRetry={p.autosave?.retry}
        saveDevice={p.autosave?.device ?? null}
        snapEnabled={p.snap.enabled}
        onToggleSnap={p.snap.toggle}
      />
      <EditorToolbar tools={p.toolbar} isActive={p.isToolbarItemActive} onSelect={p.onToolbarSelect} tablet={p.tablet} />
      <EditorSidePanel tablet={p.tablet}>
        {showStrip && (
          <SheetStrip
            files={p.files}
            activeFileId={p.activeFileId}
            activePageIndex={p.pageIndex}
            onSheetChange={p.onSheetChange}
            onAddFile={p.onAddFile}
            onRemoveFile={p.onRemoveFile}
            countByPage={countByPage}
          />
        )}
        <MeasuredAreaPanel
          annotations={p.shown}
          calibrationFor={p.calibrationOf}
          areaUnit={p.areaUnit}
          selectedIds={p.selection}
          onSelect={(id) => p.commands.select([id], false)}
          onColorChange={(id, color) => p.commands.setStrokeColor([id], color)}
          onThicknessChange={(id, metres) => p.commands.setThickness(id, metres)}
        />
        {p.selection.size > 0 && (
          <MarkupStylePanel
            selected={[...p.selection].map((id) => p.commands.context.store.getById(id)).filter((m): m is Markup => !!m)}
            onChange={(style, live) => p.commands.setStyle(style, live)}
            onGestureEnd={() => p.commands.endStyleGesture()}
          />
        )}
        {p.sidePanelAi}
      </EditorSidePanel>
      {p.toolId === "measure-count" && (
        <CountSubjectBar
          subjects={p.count.subjects}
          active={p.count.active}
          annotations={p.shown}
          onSelect={p.count.select}
          onAdd={(name) => p.count.activate(name)}
          onColor={p.count.setColor}
        />
      )}
      {p.toolId === "dynamic-fill" && <FillThresholdBar threshold={p.fill.threshold} onThresholdChange={p.fill.set} />}
      {p.openPanels.has("legend") && <LegendPanel annotations={p.shown} calibration={p.calibrationOf} areaUnit={p.areaUnit} onClose={() => p.closePanel("legend")} />}
      {p.openPanels.has("layers") && <LayerPanel {...p.layers} onClose={() => p.closePanel("layers")} />}
    </>
  );
}
