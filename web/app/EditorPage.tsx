// The editor route: the drawing editor with the persistence callbacks of the open sheet.
import { useMemo } from "react";
import { NotificationBell } from "../communication/notifications/NotificationBell";
import type { NotificationTarget } from "../communication/notifications/model";
import type { Lang } from "../text/language";
import type { DrawingEditorProps, IssuesContext, RfiContext } from "../editor/contract";
import { createInvitation } from "../projects/service/members";
import { listIssues } from "../workflows/issues/service";
import { listRfis } from "../workflows/rfis/service";
import type { Calibration } from "../markups/calibration";
import type { MarkupCallbacks } from "../markups/callbacks";
import { downloadSheetFile, saveSheetPdf, setSheetCalibration, type ProjectView } from "../projects/service";
import type { Translator } from "../text/translator";
import { supabase } from "../core/backend/client";
import { DiagnosticsDrawer } from "../core/diag/DiagnosticsDrawer";
import { HelpFeedbackMenu } from "../core/help/HelpFeedbackMenu";
import { openHelpPage } from "../core/help/open-help";
import type { SessionUser } from "../core/identity/session-user";
import { readShellStore } from "../core/identity/shell-store";
import { Icon } from "../core/ui/icon";
import { LoadingView } from "../core/ui/shell/BrandMark";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { EmptyState } from "../core/ui/shell/ShellForm";
import { AccountMenu, type AccountCallbacks } from "../core/ui/shell/AccountMenu";
import type { EditorState } from "./open-sheet";
import { useEditorModule } from "../editor/use-editor-module";
import { useLazyModule } from "../core/use-lazy-module";
import { IFC_VIEWER_MODULE, loadIfcViewerModule } from "../viewer3d/viewer-slot";
import { ownPinSaver } from "../viewer3d/pinSaver";
import type { Markup } from "../markups/markup";
import { publishedSheetPdf } from "../markups/pdf/publishedSheet";
import { markupService } from "../markups/service";

export interface EditorPageProps {
  t: Translator;
  state: EditorState;
  user: SessionUser | null;
  online: boolean;
  project: ProjectView | null;
  callbacks: MarkupCallbacks;
  account: AccountCallbacks;
  lang: Lang;
  onOpenNotificationTarget: (target: NotificationTarget) => void;
  /** The inbox's to-do count for the bell, and the way there once the inbox page exists. */
  todoCount?: number;
  onOpenInbox?: () => void;
  /** The chat's requests to capture a drawing location, and where the capture goes. */
  armDrawingPinNonce?: number;
  onDrawingPinCaptured?: DrawingEditorProps["onDrawingPinCaptured"];
  onBack: () => void;
  /** Leaves the editor for the project's requests for quotation. */
  onOpenRfqTab: (projectId: string) => void;
  /** After an invitation sent from the editor: the project's member list is read again. */
  onMembersChanged: () => void;
  setError: (text: string) => void;
}

interface ProjectLinks {
  onOpenRfqTab: (projectId: string) => void;
  onMembersChanged: () => void;
}

/** The sheet's project context; with it the editor joins the sheet's live session. */
function issuesContextOf(project: ProjectView | null, state: EditorState, links: ProjectLinks): IssuesContext | undefined {
  if (!supabase || !project || !state.viewedSheetId) return undefined;
  return {
    projectId: project.id,
    sheetId: state.viewedSheetId,
    sheetNo: state.sheetNo ?? undefined,
    members: project.members.map((m) => ({ id: m.id, name: m.name, email: m.email, color: m.color, role: m.role as IssuesContext["role"], status: m.status })),
    role: project.myRole as IssuesContext["role"],
    focusIssueId: state.focus.issueId,
    focusMarkupId: state.focus.markupId,
    ...(state.chainId ? { chainId: state.chainId } : {}),
    onLoadIssues: () => listIssues(supabase, project.id),
    onInvite: async (email, role) => {
      const { token } = await createInvitation(supabase, project.id, email, role);
      links.onMembersChanged();
      return token;
    },
    onResolveSheetBytes: async (sheetId) => {
      const sheet = project.sheets.find((s) => s.id === sheetId);
      if (!sheet) return null;
      const file = await downloadSheetFile(supabase, sheet);
      if (!file) return null;
      const published = async () => (await markupService.listMarkups(sheet.id)).filter((m) => m.visibility === "published");
      return publishedSheetPdf(new Uint8Array(await file.arrayBuffer()), sheet.fileType, published);
    },
    onOpenRfqTab: () => links.onOpenRfqTab(project.id),
  };
}

/** The sheet's RFI context: its RFIs, and the one to focus. */
function rfiContextOf(issues: IssuesContext | undefined, state: EditorState): RfiContext | undefined {
  if (!issues) return undefined;
  const { projectId, sheetId, chainId, members, role } = issues;
  return { projectId, sheetId, chainId, members, role, onLoadRfis: () => listRfis(supabase, projectId), focusRfiId: state.focus.rfiId };
}

function SheetUnavailable({ t, text, onBack }: { t: Translator; text: string; onBack: () => void }) {
  return (
    <div className="sh-loading">
      <EmptyState
        icon="info"
        title={text}
        action={
          <ShellButton onClick={onBack}>
            <Icon name="chevLeft" size={16} />
            {t("pj_back")}
          </ShellButton>
        }
      />
    </div>
  );
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function EditorPage({
  t, state, user, online, project, callbacks, account, onBack, onOpenRfqTab, onMembersChanged, setError, lang, onOpenNotificationTarget, todoCount, onOpenInbox, armDrawingPinNonce, onDrawingPinCaptured,
}: EditorPageProps) {
  const editor = useEditorModule(!state.opening && !state.ifcSheet);
  const viewer = useLazyModule(IFC_VIEWER_MODULE.load ? loadIfcViewerModule : undefined, state.ifcSheet !== null, "ifc-viewer");
  const current = state.currentSheet;
  const editable = current !== null && !state.readOnly;
  // Held to this sheet: the editor's last save as it closes still lands on it.
  const currentSheetId = editable ? current.id : null;
  const sheetCallbacks = useMemo(
    () => callbacks.forSheet({ currentSheetId, viewedSheetId: state.viewedSheetId, projectId: project?.id ?? null, userId: user?.id ?? null }),
    [callbacks, currentSheetId, state.viewedSheetId, project?.id, user?.id],
  );
  const props = useMemo((): DrawingEditorProps => {
    const issuesCtx = issuesContextOf(project, state, { onOpenRfqTab, onMembersChanged });
    const viewed = project?.sheets.find((s) => s.id === state.viewedSheetId);
    const calibrations = (current ?? viewed)?.calibration as Record<string, Calibration> | undefined;
    const fromShell = readShellStore().fromShell === true;
    const base: DrawingEditorProps = {
      initialFile: state.file ?? undefined,
      readOnly: state.readOnly,
      readOnlyReason: state.readOnlyReason,
      currentUserId: user?.id ?? "u_me",
      online,
      myRole: project?.myRole as DrawingEditorProps["myRole"],
      onLoadMarkups: sheetCallbacks.onLoadMarkups,
      initialCalibrations: calibrations,
      changeReviewSheetId: supabase ? (state.viewedSheetId ?? undefined) : undefined,
      sheetVersionContext:
        project && state.sheetNo && state.viewedSheetId
          ? { projectId: project.id, sheetNo: state.sheetNo, currentSheetId: state.viewedSheetId, compareWithSheetId: state.focus.compareWithSheetId }
          : undefined,
      issuesCtx,
      rfiCtx: rfiContextOf(issuesCtx, state),
      armDrawingPinNonce,
      onDrawingPinCaptured,
      focusDrawingPin: state.focus.drawingPin,
      headerAccessory: user ? (
        <>
          <NotificationBell lang={lang} hasUser onOpenTarget={onOpenNotificationTarget} todoCount={todoCount} onOpenInbox={onOpenInbox} />
          <AccountMenu t={t} user={user} {...account} />
        </>
      ) : undefined,
    };
    if (fromShell && project) Object.assign(base, { onBackToProject: onBack, backToProjectLabel: t("pj_back") });
    if (!editable) return base;
    return {
      ...base,
      onSaveToSheet: async (bytes) => {
        if (!current) throw new Error(t("sh_err_no_sheet"));
        await saveSheetPdf(supabase, current, bytes);
      },
      onPersistCalibration: (page, calibration) => {
        setSheetCalibration(supabase, current.id, page, calibration).catch((error: unknown) => setError(errorMessage(error)));
      },
      onDeleteMarkups: sheetCallbacks.onDeleteMarkups,
      onPublishMarkups: sheetCallbacks.onPublishMarkups,
      onPersistMarkups: sheetCallbacks.onPersistMarkups,
      onPersistOfflineMarkups: sheetCallbacks.onPersistOfflineMarkups,
      onSetReview: sheetCallbacks.onSetReview,
      onAutoShareMarkups: sheetCallbacks.onAutoShareMarkups,
      onJournalMarkups: sheetCallbacks.onJournalMarkups,
      onOwnerEditMarkup: sheetCallbacks.onOwnerEditMarkup,
    };
  }, [state, current, editable, user, online, project, sheetCallbacks, account, onBack, onOpenRfqTab, onMembersChanged, setError, t, lang, onOpenNotificationTarget, todoCount, onOpenInbox, armDrawingPinNonce, onDrawingPinCaptured]);

  // The viewer saves only the user's own pins, with the ids its last save sent.
  const pins = useMemo(() => {
    const saver = ownPinSaver(sheetCallbacks.onPersistMarkups, user?.id ?? null);
    return {
      onLoadMarkups: async (): Promise<Markup[]> => {
        const markups = await sheetCallbacks.onLoadMarkups();
        saver.loaded(markups.filter((m) => m.anchorSpace === "3d"));
        return markups;
      },
      onPersistMarkups: (list: Markup[]) => saver.save(list),
    };
  }, [sheetCallbacks, user?.id]);

  const ifcSheet = state.ifcSheet;
  if (ifcSheet) {
    if (viewer.kind === "absent") return <SheetUnavailable t={t} text={t("sh_err_sheet_load")} onBack={onBack} />;
    if (viewer.kind === "loading") return <LoadingView label={t("sh_loading_3d")} />;
    const IfcViewer = viewer.module.default;
    const back = readShellStore().fromShell === true && project ? { onBackToProject: onBack, backToProjectLabel: t("pj_back") } : {};
    return (
      <IfcViewer
        key={ifcSheet.id}
        sheet={ifcSheet}
        lang={lang}
        getBytes={() => downloadSheetFile(supabase, ifcSheet)}
        readOnly={!editable}
        onLoadMarkups={pins.onLoadMarkups}
        {...(editable ? { onPersistMarkups: pins.onPersistMarkups } : {})}
        {...back}
      />
    );
  }
  if (state.opening) return <LoadingView label={t("sh_opening_drawing")} />;
  if (editor.kind === "absent") return <SheetUnavailable t={t} text={t("sh_err_sheet_load")} onBack={onBack} />;
  if (editor.kind === "loading") return <LoadingView label={t("sh_loading_editor")} />;
  const DrawingEditor = editor.module.default;
  return (
    <>
      <DrawingEditor key={state.viewedSheetId ?? "empty"} {...props} />
      <DiagnosticsDrawer />
      {supabase && user ? <HelpFeedbackMenu t={t} projectId={project?.id ?? null} onHelp={openHelpPage} /> : null}
    </>
  );
}
