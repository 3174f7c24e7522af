// The editor's tool chest, approval line and title block panels. The title block and the approval
// line live here, in memory only, and start afresh with every editor.
import { useState } from "react";
import { FloatingPanel } from "../../core/ui/scoped/FloatingPanel";
import type { Dictionary } from "../../text/dictionary";
import { useDictionary } from "../../text/lang";
import type { EditorCommands } from "../commands";
import type { ToolbarPanel } from "../commands/toolbar";
import { defaultPanelPosition, PANEL_SLOTS, windowSize, type PanelSlot } from "../integrations/panelLayout";
import type { ToolChestView } from "../store/useToolChest";
import { ApprovalLine } from "./approvalLine";
import { ApprovalPanel } from "./ApprovalPanel";
import { defaultTitleBlock } from "./titleBlock";
import { TitleBlockPanel } from "./TitleBlockPanel";
import { ToolChestPanel } from "./ToolChestPanel";

export const LIBRARY_PANELS = ["tool-chest", "approval", "title-block"] as const satisfies readonly ToolbarPanel[];

export function defaultApprovalLine(d: Dictionary) {
  const { roles, assignees } = d.approval;
  return ApprovalLine.createLine(d.approval.lineTitle, [
    { role: roles.draft, assignee: assignees.draft },
    { role: roles.review, assignee: assignees.review },
    { role: roles.approve, assignee: assignees.approve },
  ]);
}

export interface LibraryPanelsProps {
  openPanels: ReadonlySet<ToolbarPanel>;
  closePanel(panel: ToolbarPanel): void;
  chest: ToolChestView;
  commands: EditorCommands;
  selection: ReadonlySet<string>;
}

const placeOf = (slot: PanelSlot) => defaultPanelPosition(slot, windowSize()?.width);

export function LibraryPanels({ openPanels, closePanel, chest, commands, selection }: LibraryPanelsProps) {
  const d = useDictionary();
  const [titleBlock, setTitleBlock] = useState(() => defaultTitleBlock());
  const [line, setLine] = useState(() => defaultApprovalLine(d));
  return (
    <>
      <FloatingPanel
        title={d.toolChest.title}
        open={openPanels.has("tool-chest")}
        onClose={() => closePanel("tool-chest")}
        defaultPosition={placeOf(PANEL_SLOTS.toolChest)}
        width={PANEL_SLOTS.toolChest.width}
        collapsible
      >
        <ToolChestPanel
          recent={chest.recent}
          myTools={chest.myTools}
          builtinSets={chest.builtinSets}
          symbolGroups={chest.symbolGroups}
          activeToolId={chest.activeToolId}
          onUse={chest.useTool}
          onRemoveMyTool={chest.removeMyTool}
          onRenameMyTool={chest.renameMyTool}
        />
      </FloatingPanel>
      <FloatingPanel
        title={d.approval.title}
        open={openPanels.has("approval")}
        onClose={() => closePanel("approval")}
        defaultPosition={placeOf(PANEL_SLOTS.approval)}
        width={PANEL_SLOTS.approval.width}
        collapsible
      >
        <ApprovalPanel
          line={line}
          onChange={setLine}
          selectionCount={selection.size}
          onApplyToSelection={(status) => void commands.setReviewStatus([...selection], status)}
        />
      </FloatingPanel>
      <FloatingPanel
        title={d.titleBlock.title}
        open={openPanels.has("title-block")}
        onClose={() => closePanel("title-block")}
        defaultPosition={placeOf(PANEL_SLOTS.titleBlock)}
        width={PANEL_SLOTS.titleBlock.width}
        collapsible
      >
        <TitleBlockPanel meta={titleBlock} onChange={setTitleBlock} />
      </FloatingPanel>
    </>
  );
}
