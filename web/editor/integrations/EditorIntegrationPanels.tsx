// The floating panels the editor's integrations bring: issues, RFIs, takeoff difference, the
// live session, the selected material pin and the share dialog.
import { useMemo } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { issueInvitationLink } from "../../projects/service/members";
import type { Calibration } from "../../markups/calibration";
import type { CollabSessionView } from "../../markups/collab";
import { CollaborationPanel } from "../../markups/collab/CollaborationPanel";
import { ShareInviteDialog } from "../../markups/collab/ShareInviteDialog";
import type { Markup } from "../../markups/markup";
import { MaterialPinPanel } from "../../markups/materialPin/MaterialPinPanel";
import { buildTakeoffRow } from "../../markups/takeoff";
import { RevisionComparePanel, type CompareFile } from "../../projects/revisions/RevisionComparePanel";
import { nextRevisionNumber } from "../../projects/revisions/compare-model";
import { TakeoffDiffPanel } from "./TakeoffDiffPanel";
import type { Dictionary } from "../../text/dictionary";
import { EditorIssuePanel } from "../../workflows/issues/EditorIssuePanel";
import { EditorRfiPanel } from "../../workflows/rfis/EditorRfiPanel";
import type { EditorCommands } from "../commands";
import type { DrawingEditorProps } from "../contract";
import { activeMembers, shareMembers } from "./members";
import { PANEL_SLOTS } from "./panelLayout";
import { SlotPanel } from "./SlotPanel";
import type { PinPlacement } from "./usePinPlacement";
import type { useWorkflowRecords } from "./useWorkflowRecords";

export type IntegrationPanel = "issues" | "rfi" | "takeoffDiff" | "collab" | "compare";

export interface EditorIntegrationPanelsProps {
  props: DrawingEditorProps;
  dictionary: Dictionary;
  open: ReadonlySet<string>;
  close(panel: IntegrationPanel): void;
  records: ReturnType<typeof useWorkflowRecords>;
  placement: PinPlacement;
  focusIssueId: string | null;
  onFocusIssueConsumed(): void;
  onCenter(point: { x: number; y: number }): void;
  onFocusRfi(id: string): void;
  onRfiCreated(number: number): void;
  collab: CollabSessionView;
  shareOpen: boolean;
  onCloseShare(): void;
  commands: EditorCommands;
  selection: ReadonlySet<string>;
  shownOfFile: readonly Markup[];
  calibrationOf(markup: Markup): Calibration | undefined;
  activeFileId: string;
  fileName: string;
  files: readonly CompareFile[];
  pageIndex: number;
}

const markupsOfFile = (commands: EditorCommands, fileId: string) => commands.context.store.getAll().filter((m) => (m.fileId ?? "f0") === fileId);

export function EditorIntegrationPanels(p: EditorIntegrationPanelsProps) {
  const { props, dictionary: d, records, placement, collab } = p;
  const text = d.integrations;
  const issuesCtx = props.issuesCtx;
  const rfiCtx = props.rfiCtx;
  const role = props.myRole ?? issuesCtx?.role ?? null;

  const liveRows = useMemo(
    () => (p.open.has("takeoffDiff") ? p.shownOfFile.map((m, i) => buildTakeoffRow(m, i + 1, p.calibrationOf(m), "sqm", d.markupLabels, d.reviewStatus)) : []),
    [p.open, p.shownOfFile, p.calibrationOf, d.markupLabels, d.reviewStatus],
  );

  const selectedPin = useMemo(() => {
    if (p.selection.size !== 1) return null;
    const markup = p.commands.context.store.getById([...p.selection][0]!);
    return markup?.type === "material-pin" ? markup : null;
  }, [p.selection, p.commands, p.shownOfFile]); // eslint-disable-line react-hooks/exhaustive-deps -- the shown list changes with the store

  return (
    <>
      {issuesCtx && (
        <SlotPanel slot={PANEL_SLOTS.issues} title={d.issues.panelTitle} open={p.open.has("issues")} onClose={() => p.close("issues")}>
          <EditorIssuePanel
            projectId={issuesCtx.projectId}
            sheetId={issuesCtx.sheetId}
            chainId={issuesCtx.chainId ?? null}
            sheetNumber={issuesCtx.sheetNo ?? null}
            members={activeMembers(issuesCtx.members)}
            role={role ?? "viewer"}
            meId={props.currentUserId ?? ""}
            issues={records.issues}
            stamps={records.stamps}
            onStampsChanged={records.reloadStamps}
            onRefresh={records.reloadIssues}
            onCenterOnPin={p.onCenter}
            onTogglePinPlacement={placement.toggleIssue}
            onClearPendingPin={placement.clearPending}
            onFocusConsumed={p.onFocusIssueConsumed}
            onClose={() => p.close("issues")}
            pinPlacement={placement.armed && placement.target === "issue"}
            canPin={!props.readOnly}
            pendingPin={placement.target === "issue" ? placement.pending : null}
            focusIssueId={p.focusIssueId}
            onResolveSheetBytes={issuesCtx.onResolveSheetBytes}
          />
        </SlotPanel>
      )}
      {rfiCtx && (
        <SlotPanel slot={PANEL_SLOTS.rfi} title={d.rfi.editor.panelTitle} open={p.open.has("rfi")} onClose={() => p.close("rfi")}>
          <EditorRfiPanel
            projectId={rfiCtx.projectId}
            sheetId={rfiCtx.sheetId}
            chainId={rfiCtx.chainId ?? null}
            role={role}
            rfis={records.rfis}
            placing={placement.armed && placement.target === "rfi"}
            canPin={!props.readOnly}
            onTogglePlacing={placement.toggleRfi}
            pendingPin={placement.target === "rfi" ? placement.pending : null}
            onFocusRfi={p.onFocusRfi}
            onCreated={(rfi) => p.onRfiCreated(rfi.number)}
            onClose={() => p.close("rfi")}
          />
        </SlotPanel>
      )}
      <SlotPanel slot={PANEL_SLOTS.takeoffDiff} title={text.takeoffDiffPanel} open={p.open.has("takeoffDiff")} onClose={() => p.close("takeoffDiff")}>
        <TakeoffDiffPanel key={p.activeFileId} liveRows={liveRows} sheetLabel={p.fileName} />
      </SlotPanel>
      {p.open.has("compare") && (
        <SlotPanel slot={PANEL_SLOTS.compare} title={d.compare.title} open onClose={() => p.close("compare")}>
          <RevisionComparePanel
            files={p.files}
            sheetContext={!!issuesCtx}
            activeFileId={p.activeFileId}
            activePageIndex={p.pageIndex}
            reviewSheetId={props.changeReviewSheetId}
            reviewRole={role}
            sheetVersionContext={props.sheetVersionContext}
            onAddAnnotations={props.readOnly ? undefined : (markups) => p.commands.addAnnotations(markups as unknown as Parameters<EditorCommands["addAnnotations"]>[0])}
            nextRevisionNumber={(fileId) => nextRevisionNumber(markupsOfFile(p.commands, fileId).map((m) => m.label))}
            pendingCandidateCount={(fileId) => markupsOfFile(p.commands, fileId).filter((m) => m.source === "ai" && m.status === "pending").length}
          />
        </SlotPanel>
      )}
      <SlotPanel slot={PANEL_SLOTS.collab} title={d.collab.title} open={p.open.has("collab")} onClose={() => p.close("collab")}>
        <CollaborationPanel
          available={collab.available}
          active={collab.active}
          participants={collab.participants}
          auditLog={collab.auditLog}
          localUserId={collab.localUserId}
          permission={collab.permission}
        />
      </SlotPanel>
      {selectedPin && (
        <SlotPanel slot={PANEL_SLOTS.materialPin} title={d.materialPin.title} open onClose={() => p.commands.clearSelection()}>
          <MaterialPinPanel
            annotation={selectedPin}
            dictionary={d}
            onAssign={(id, material) => p.commands.assignMaterial(id, material)}
            onDelete={(id) => void p.commands.delete([id])}
            notify={(message) => p.commands.context.setStatus(message)}
            projectId={issuesCtx?.projectId}
            onOpenRfqTab={issuesCtx?.onOpenRfqTab}
          />
        </SlotPanel>
      )}
      {issuesCtx && collab.available && (
        <ShareInviteDialog
          open={p.shareOpen}
          onClose={p.onCloseShare}
          canInvite={hasProjectPermission(role, "manageMembers")}
          onInvite={issuesCtx.onInvite ?? (async () => null)}
          onReissueLink={(invitationId) => issueInvitationLink(supabase, invitationId)}
          participants={collab.participants}
          members={shareMembers(issuesCtx.members)}
          localUserId={collab.localUserId}
          projectId={issuesCtx.projectId}
          sheetId={issuesCtx.sheetId}
        />
      )}
    </>
  );
}
