// A drawing full screen on the phone: the device's copy or the download, then the editor
// with the sheet's markups, issues and RFIs. Saves go under the sheet's flushLock.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { isProjectRole } from "../../core/identity/project-roles";
import type { SessionUser } from "../../core/identity/session-user";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Spinner } from "../../core/ui/shell/Spinner";
import type { DrawingEditorProps, EditorMember, IssuesContext, RfiContext } from "../../editor/contract";
import { useEditorModule } from "../../editor/use-editor-module";
import { flushLock } from "../../markups/flushLock";
import { getOfflinePinStore } from "../../markups/offline/pinStore";
import { listMarkups, persistMarkups } from "../../markups/service";
import { downloadSheetFile, listSheetVersions, type ProjectView, type SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { listIssues } from "../../workflows/issues/service";
import { listRfis } from "../../workflows/rfis/service";
import { openMobileSheet, type MobileOpen, type MobileOpenFailure } from "./open-mobile-sheet";

export interface MobileSheetViewerProps {
  user: SessionUser;
  project: ProjectView;
  sheet: SheetView;
  online: boolean;
  focusIssueId?: string;
  focusRfiId?: string;
  onClose: () => void;
}

type Ready = Extract<MobileOpen, { kind: "ready" }>;
type Opening = { kind: "loading" } | { kind: "error"; text: string | null } | Ready;

function membersOf(project: ProjectView): EditorMember[] {
  return project.members.map((m) => ({ id: m.id, name: m.name, email: m.email, color: m.color, role: isProjectRole(m.role) ? m.role : "viewer", status: m.status }));
}

function useOpening(project: ProjectView, sheet: SheetView, online: boolean, failureText: (reason: MobileOpenFailure) => string): Opening {
  const [opening, setOpening] = useState<Opening>({ kind: "loading" });
  // Read when the sheet opens: a connection change while it is shown does not reopen it.
  const onlineNow = useRef(online);
  onlineNow.current = online;
  const texts = useRef(failureText);
  texts.current = failureText;
  useEffect(() => {
    let live = true;
    setOpening({ kind: "loading" });
    const deps = {
      download: (s: SheetView) => downloadSheetFile(supabase, s),
      listVersions: (sheetNo: string) => listSheetVersions(supabase, project.id, sheetNo),
    };
    getOfflinePinStore()
      .catch(() => null)
      .then((store) => openMobileSheet(sheet, onlineNow.current, { ...deps, store }))
      .then(
        (result): Opening => (result.kind === "ready" ? result : { kind: "error", text: texts.current(result.reason) }),
        (error: unknown): Opening => ({ kind: "error", text: error instanceof Error && error.message ? error.message : null }),
      )
      .then((next) => live && setOpening(next));
    return () => {
      live = false;
    };
  }, [project.id, sheet]);
  return opening;
}

function editorPropsOf(p: MobileSheetViewerProps, ready: Ready, onBack: () => void, backLabel: string, persisted: (ok: boolean) => void): DrawingEditorProps {
  const { user, project, sheet, online } = p;
  const role = isProjectRole(project.myRole) ? project.myRole : "viewer";
  const base: DrawingEditorProps = {
    initialFile: ready.file,
    readOnly: ready.readOnly,
    readOnlyReason: ready.readOnly ? "offline" : undefined,
    currentUserId: user.id,
    myRole: role,
    online,
    onBackToProject: onBack,
    backToProjectLabel: backLabel,
    onLoadMarkups: async () => {
      const store = await getOfflinePinStore().catch(() => null);
      if (!online) return (await store?.getCachedMarkups(sheet.id)) ?? [];
      const markups = await listMarkups(sheet.id);
      void store?.cacheMarkupsIfPinned(sheet.id, markups).catch(() => undefined);
      return markups;
    },
  };
  if (ready.readOnly) return base;
  const members = membersOf(project);
  const chainId = ready.chainId ?? undefined;
  const issuesCtx: IssuesContext = {
    projectId: project.id, sheetId: sheet.id, chainId, sheetNo: sheet.sheetNo ?? undefined, members, role,
    onLoadIssues: () => listIssues(supabase, project.id),
    focusIssueId: p.focusIssueId,
  };
  const rfiCtx: RfiContext = {
    projectId: project.id, sheetId: sheet.id, chainId, members, role,
    onLoadRfis: () => listRfis(supabase, project.id),
    focusRfiId: p.focusRfiId,
  };
  return {
    ...base,
    onPersistMarkups: (own, lastSavedIds) =>
      flushLock(sheet.id, () => persistMarkups(sheet.id, project.id, own, user.id, "server-diff", lastSavedIds)).then(
        (result) => {
          persisted(true);
          return result;
        },
        (error: unknown) => {
          persisted(false);
          throw error;
        },
      ),
    issuesCtx,
    rfiCtx,
  };
}

export function MobileSheetViewer(props: MobileSheetViewerProps) {
  const d = useDictionary();
  const confirm = useConfirm();
  const { project, sheet, online, onClose } = props;
  const opening = useOpening(project, sheet, online, (reason) => (reason === "noFile" ? d.mobile.sheets.noFile : reason === "notSavedViewer" ? d.mobile.offline.notSavedViewer : d.mobile.sheets.ifcUnsupportedLong));
  const editor = useEditorModule(opening.kind === "ready");
  // The phone has no offline save target: edits made offline, or a save that failed, go with the viewer.
  const saveFailed = useRef(false);
  const persisted = useCallback((ok: boolean) => {
    saveFailed.current = !ok;
  }, []);
  const editable = opening.kind === "ready" && !opening.readOnly;
  const close = useCallback(async () => {
    const t = d.mobile.offline;
    if (editable && (!online || saveFailed.current)) {
      const leave = await confirm({ title: t.discardTitle, message: t.discardBodyUnknown, confirmLabel: t.discardConfirm, cancelLabel: t.discardCancel, danger: true });
      if (!leave) return;
    }
    onClose();
  }, [confirm, d, editable, online, onClose]);
  const backLabel = d.mobile.common.list;
  const editorProps = useMemo(
    () => (opening.kind === "ready" ? editorPropsOf(props, opening, () => void close(), backLabel, persisted) : null),
    // The props are read as the sheet opens and as the connection changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [opening, online, close, backLabel, persisted],
  );

  if (opening.kind === "error" || (opening.kind === "ready" && editor.kind === "absent"))
    return (
      <div className="mb-viewer mb-center" role="alert">
        <p>{(opening.kind === "error" && opening.text) || d.mobile.sheets.openError}</p>
        <ShellButton icon="chevLeft" onClick={onClose}>
          {d.mobile.sheets.back}
        </ShellButton>
      </div>
    );
  if (opening.kind === "loading" || editor.kind !== "ready" || !editorProps)
    return (
      <div className="mb-viewer mb-center" role="status" aria-busy="true">
        <Spinner size={28} />
        <span>{d.mobile.sheets.opening}</span>
      </div>
    );
  const DrawingEditor = editor.module.default;
  return (
    <div className="mb-viewer" data-sheet-id={sheet.id}>
      <DrawingEditor key={sheet.id} {...editorProps} />
    </div>
  );
}
