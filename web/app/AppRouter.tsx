// The signed-in product's shell: which page is shown, the sign-in gate, the frame around
// the pages, and the sheet the editor has open.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { createMarkupCallbacks } from "../markups/callbacks";
import { OfflinePinsProvider } from "../markups/offline/OfflinePinsProvider";
import { OfflineUnavailableError, pageOfflineMarkups } from "../markups/offline/pageOffline";
import { getOfflinePinStore } from "../markups/offline/pinStore";
import { PIN_SOURCES } from "./pin-sources";
import { ProjectDashboard } from "../projects/dashboard/ProjectDashboard";
import { ProjectPage } from "../projects/page/ProjectPage";
import "./project-tabs";
import "../workflows/guest/register";
import "../procurement/register";
import "../projects/register";
import "../profile/register";
import "../assistant/integrations/register";
import "../admin/register";
import "../communication/register";
import "../reports/studio/register";
import { MyWorkPanel } from "../workflows/myWork/MyWorkPanel";
import { MyDraftFormsPanel } from "../reports/forms/MyDraftFormsPanel";
import * as svc from "../projects/service";
import { useLang } from "../text/lang";
import { translatorFor } from "../text/translator";
import { supabase, supabaseConfigured } from "../core/backend/client";
import { useBackendOnline } from "../core/backend/health";
import { ApiError, apiErrorMessage } from "../core/diag/api-error";
import { DiagnosticsDrawer } from "../core/diag/DiagnosticsDrawer";
import { SurfaceErrorBoundary } from "../core/feedback/SurfaceErrorBoundary";
import { useToast } from "../core/feedback/toast";
import { authSignOut } from "../core/identity/auth";
import { AuthScreen } from "../core/identity/AuthScreen";
import type { SessionUser } from "../core/identity/session-user";
import { clearCachedUser, writeShellStore } from "../core/identity/shell-store";
import { usePrefs } from "../core/prefs/use-prefs";
import { Icon } from "../core/ui/icon";
import { AppBar } from "../core/ui/shell/AppBar";
import { NotificationBell } from "../communication/notifications/NotificationBell";
import { ChatLauncher } from "../communication/chat/ChatLauncher";
import { chatProjects, useChatBridge } from "./use-chat-bridge";
import type { NotificationTarget } from "../communication/notifications/model";
import { LoadingView } from "../core/ui/shell/BrandMark";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { EmptyState } from "../core/ui/shell/ShellForm";
import { EditorPage } from "./EditorPage";
import { useFeatureTexts } from "./feature-texts";
import { openHelpPage } from "../core/help/open-help";
import { homepageOffersDownload, openHomepage } from "../core/router/homepage";
import { projectRouteStatus } from "../core/router/initial-route";
import { readTokenPage, type TokenPage } from "../core/router/invite-link";
import { CLOSED_EDITOR, createSheetOpener, type EditorState } from "./open-sheet";
import { defaultProjectTab, requiresSignIn, type ProjectTab } from "../core/router/paths";
import { focusForTab, recordTarget, type ProjectFocus, type RecordKind } from "../core/router/project-focus";
import { PendingInvitationsBanner } from "./PendingInvitationsBanner";
import { useSheetMarkupCounts } from "./use-sheet-counts";
import { ROUTE_PAGES } from "../core/router/route-pages";
import { AdminLink } from "./AdminLink";
import { useAppAdmin } from "./use-app-admin";
import { useInboxTodos } from "./use-inbox-todos";
import { createShellActions, type UploadProgress } from "./shell-actions";
import { StatusToast } from "./StatusToast";
import { captureInviteLink, useInvitationLink } from "../core/router/use-invitation-link";
import { useNavigation, type Navigation } from "../core/router/use-navigation";
import { preservedFlushText, useOfflineFlush } from "./use-offline-flush";
import { useProjectList } from "./use-project-list";
import { useSession } from "../core/router/use-session";
import "./router.css";

const DEFAULT_TAB = defaultProjectTab(supabaseConfigured);

export default function AppRouter() {
  const [tokenPage, setTokenPage] = useState<TokenPage | null>(() => {
    captureInviteLink();
    return readTokenPage(new URL(window.location.href));
  });
  const prefs = usePrefs();
  const { lang, setLang } = useLang();
  const t = useMemo(() => translatorFor(lang), [lang]);
  const { online } = useBackendOnline();
  const featureTexts = useFeatureTexts();

  const [editor, setEditor] = useState<EditorState>(CLOSED_EDITOR);
  const [progress, setProgress] = useState<UploadProgress | null>(null);
  const navRef = useRef<Navigation | null>(null);
  const { user, setUser } = useSession(() => {
    navRef.current?.setAuthMode("update");
    navRef.current?.setRoute("auth");
  });
  const nav = useNavigation({
    editorSheetId: editor.currentSheet?.id ?? editor.viewedSheetId,
    tokenPage: tokenPage !== null && !!ROUTE_PAGES[tokenPage.kind],
    hasUser: user !== null,
    lang,
    theme: prefs.theme,
  });
  navRef.current = nav;
  const list = useProjectList(user, t);
  const isAppAdmin = useAppAdmin(user?.id ?? null);
  const todoCount = useInboxTodos(user?.id ?? null, nav.route);
  const openInbox = useMemo(() => (ROUTE_PAGES.inbox ? () => nav.setRoute("inbox") : undefined), [nav]);
  const { projects } = list;
  const project = nav.curId ? (projects.find((p) => p.id === nav.curId) ?? null) : null;
  useSheetMarkupCounts(supabase ? project?.id ?? null : null, user?.id ?? null, list.setProjects);
  // Pins are device-wide: only those of the signed-in user's projects are offered or opened.
  const projectIds = useMemo(() => new Set(projects.map((p) => p.id)), [projects]);
  const toast = useToast();
  const tellFlush = useCallback(
    ({ text, variant }: { text: string; variant: "info" | "error" }) => void toast.show(variant, text),
    [toast],
  );
  useOfflineFlush(online, user?.id ?? null, t, tellFlush);

  // Callbacks read the latest state through refs, so the opener and the actions stay one.
  const latest = useRef({ user, projects, projectIds, curId: nav.curId, online, editor, t, tellFlush });
  latest.current = { user, projects, projectIds, curId: nav.curId, online, editor, t, tellFlush };

  const [focus, setFocus] = useState<ProjectFocus>({});
  const openProject = useCallback(
    (projectId: string, tab: ProjectTab = DEFAULT_TAB, target: ProjectFocus = {}) => {
      setFocus(target);
      nav.setCurId(projectId);
      nav.setTab(tab);
      nav.setRoute("project");
    },
    [nav],
  );
  const openRecord = useCallback(
    (projectId: string, kind: RecordKind, id: string, onDrawing = false) => {
      const { tab, focus: target } = recordTarget(kind, id, onDrawing);
      openProject(projectId, tab, target);
    },
    [openProject],
  );
  useEffect(() => setFocus((current) => focusForTab(current, nav.tab)), [nav.tab]);
  // Once the record is open on its drawing, coming back to the tab only highlights it.
  useEffect(() => {
    if (nav.route !== "editor") return;
    setFocus((current) => {
      if (!current.onDrawing) return current;
      const { onDrawing: _opened, ...record } = current;
      return record;
    });
  }, [nav.route]);
  const chat = useChatBridge({
    editor: () => {
      const { editor: state, curId, projects: all } = latest.current;
      const open = navRef.current?.route === "editor";
      return { state, open, project: all.find((p) => p.id === curId) ?? null };
    },
    focusPin: (pin) => openerRef.current?.focusPin(pin),
    openSheet: (projectId, sheetId) => {
      nav.setCurId(projectId);
      nav.setPendingSheetId(sheetId);
    },
  });
  // A notification opens its record focused, its sheet once the project is listed, its
  // channel in the chat, or its project.
  const targetOpener = useRef<(target: NotificationTarget) => void>(() => undefined);
  targetOpener.current = (target) => {
    if (target.kind === "sheet") {
      openProject(target.projectId, "sheets");
      nav.setPendingSheetId(target.entityId);
    } else if (target.kind === "channel") {
      if (nav.route !== "editor") openProject(target.projectId);
      chat.openChannel({ projectId: target.projectId, channelId: target.entityId });
    } else openRecord(target.projectId, target.kind, target.entityId, target.kind === "issue");
  };
  // Stable, so the editor's props do not change with every render of the router.
  const openNotificationTarget = useCallback((target: NotificationTarget) => targetOpener.current(target), []);
  const goHome = useCallback(() => {
    nav.setCurId(null);
    if (latest.current.user) nav.setRoute("dashboard");
    else {
      nav.setAuthMode("login");
      nav.setRoute("auth");
    }
  }, [nav]);

  const actions = useMemo(
    () =>
      createShellActions({
        client: supabase,
        t,
        user: () => latest.current.user,
        projects: () => latest.current.projects,
        setProjects: list.setProjects,
        setFolders: list.setFolders,
        setBusy: list.setBusy,
        setError: list.setError,
        setProgress,
        reload: list.reload,
        reloadFolders: list.reloadFolders,
        openProject,
        goDashboard: () => {
          nav.setCurId(null);
          nav.setRoute("dashboard");
        },
      }),
    [t, list.setProjects, list.setFolders, list.setBusy, list.setError, list.reload, list.reloadFolders, openProject, nav],
  );

  const markupCallbacks = useMemo(
    () =>
      createMarkupCallbacks({
        getContext: () => {
          const { editor: e, curId, user: u, online: o } = latest.current;
          return { currentSheetId: e.readOnly ? null : (e.currentSheet?.id ?? null), viewedSheetId: e.viewedSheetId, projectId: curId, userId: u?.id ?? null, online: o };
        },
        downloadSheetFile: async (sheet) => {
          const view = latest.current.editor.currentSheet;
          if (!view || view.id !== sheet.id) return null;
          const file = await svc.downloadSheetFile(supabase, view);
          return file ? new Uint8Array(await file.arrayBuffer()) : null;
        },
        offline: pageOfflineMarkups(),
        onFlushPreserved: (result) => {
          const telling = preservedFlushText([result], latest.current.t);
          if (telling) latest.current.tellFlush(telling);
        },
      }),
    [],
  );

  const opener = useMemo(
    () =>
      createSheetOpener({
        backend: supabaseConfigured,
        online: () => latest.current.online,
        projectId: () => latest.current.curId,
        listSheetVersions: (projectId, sheetNo) => svc.listSheetVersions(supabase, projectId, sheetNo),
        downloadSheetFile: (sheet) => svc.downloadSheetFile(supabase, sheet),
        storedCopy: async (sheet) => {
          const store = await getOfflinePinStore();
          const pin = await store?.getPin(sheet.id);
          if (!store || !pin || !latest.current.projectIds.has(pin.projectId)) return null;
          const bytes = await store.getCachedPdf(sheet.id);
          return bytes ? { bytes, complete: await store.isPinComplete(sheet.id) } : null;
        },
        refreshPinnedFile: async (sheet, file) => {
          await (await getOfflinePinStore())?.refreshPdfIfPinned(sheet, file);
        },
        startBackfill: (sheet) => markupCallbacks.startBackfill(sheet),
        update: (patch) => setEditor((e) => ({ ...e, ...patch })),
        setRoute: nav.setRoute,
        setError: list.setError,
        errorText: (error) =>
          error instanceof OfflineUnavailableError
            ? t("sh_offline_not_pinned")
            : error instanceof ApiError
              ? apiErrorMessage(error, t)
              : (error instanceof Error && error.message) || t("sh_err_sheet_load"),
        setFromShell: (fromShell) => writeShellStore({ fromShell }),
      }),
    [markupCallbacks, nav.setRoute, list.setError, t],
  );
  const openerRef = useRef(opener);
  openerRef.current = opener;

  // A sheet named by the address or a chat reference opens once its project is listed.
  const { pendingSheetId, setPendingSheetId, replaceNextPath } = nav;
  useEffect(() => {
    if (!pendingSheetId || !nav.curId) return;
    if (!project) {
      if (list.loaded && !list.busy) setPendingSheetId(null);
      return;
    }
    setPendingSheetId(null);
    const sheet = project.sheets.find((s) => s.id === pendingSheetId);
    if (sheet) {
      replaceNextPath();
      const pin = chat.takeWaitingPin();
      void opener.open(sheet, pin ? { focusDrawingPin: pin } : {});
    }
  }, [pendingSheetId, nav.curId, project, list.loaded, list.busy, setPendingSheetId, replaceNextPath, opener, chat.takeWaitingPin]);

  // Leaving the editor by the browser history also ends its sheet: a late download or save
  // target must not outlive the page.
  const editorOpen = editor.opening || editor.currentSheet !== null || editor.file !== null;
  useEffect(() => {
    if (nav.route !== "editor" && editorOpen) opener.close();
  }, [nav.route, editorOpen, opener]);

  const handleAuthed = useCallback(
    (next: SessionUser) => {
      setUser(next);
      const link = nav.takeDeepLink();
      if (link?.curId) {
        nav.setCurId(link.curId);
        if (link.sheetId) nav.setPendingSheetId(link.sheetId);
        if (link.tab) nav.setTab(link.tab);
        nav.setRoute("project");
      } else nav.setRoute("dashboard");
    },
    [nav, setUser],
  );
  useEffect(() => {
    if (nav.route === "auth" && nav.authMode !== "update" && user) handleAuthed(user);
  }, [nav.route, nav.authMode, user, handleAuthed]);

  const handleSignOut = useCallback(() => {
    void authSignOut();
    clearCachedUser();
    setUser(null);
    setEditor(CLOSED_EDITOR);
    nav.setRoute("auth");
  }, [nav, setUser]);

  useInvitationLink(user, {
    accept: (token) => svc.acceptInvitation(supabase, token),
    onAccepted: async (projectId, sheetId) => {
      await list.reload();
      if (projectId) {
        openProject(projectId);
        if (sheetId) nav.setPendingSheetId(sheetId);
      }
    },
    onRefused: (error) => list.setError((error instanceof Error && error.message) || t("sh_err_invite_accept")),
    setBusy: list.setBusy,
  });

  const account = useMemo(
    () => ({
      onSignOut: handleSignOut,
      onProfile: ROUTE_PAGES.profile
        ? () => {
            nav.setProfileSection("account");
            nav.setRoute("profile");
          }
        : undefined,
      onCatalog: ROUTE_PAGES.catalog ? () => nav.setRoute("catalog") : undefined,
      onHelp: openHelpPage,
      onHomepage: () => openHomepage("/"),
      onDownload: homepageOffersDownload() ? () => openHomepage("/download") : undefined,
    }),
    [handleSignOut, nav],
  );

  const leaveEditor = useCallback(() => opener.leave(), [opener]);
  const openRfqTab = useCallback(
    (projectId: string) => {
      opener.leave();
      openProject(projectId, "rfq");
    },
    [opener, openProject],
  );
  const reloadProjects = useCallback(() => void list.reload(), [list.reload]);
  const launcherProjects = useMemo(() => chatProjects(projects), [projects]);
  const retry = () => {
    list.setError("");
    void list.reload();
  };

  // The sign-in screen reads only the flat dictionary and the shell's own texts: it shows at
  // once, every other page once the features' texts are in.
  const signingIn = !tokenPage && ((requiresSignIn(nav.route) && !user) || nav.route === "auth");
  if (!featureTexts && !signingIn) return <LoadingView />;

  // 1. Token pages (an unregistered one leaves the address to the router).
  if (tokenPage) {
    const Page = ROUTE_PAGES[tokenPage.kind];
    if (Page)
      return (
        <Page
          token={tokenPage.token}
          lang={lang}
          setLang={setLang}
          theme={prefs.theme}
          setTheme={prefs.setTheme}
          pin={tokenPage.kind === "share" ? tokenPage.pin : undefined}
          onSignIn={
            tokenPage.kind === "share"
              ? () => {
                  setTokenPage(null);
                  nav.setAuthMode("login");
                  nav.setRoute("auth");
                }
              : undefined
          }
        />
      );
  }

  const authScreen = (
    <AuthScreen
      t={t}
      lang={lang}
      setLang={setLang}
      theme={prefs.theme}
      setTheme={prefs.setTheme}
      mode={nav.authMode}
      setMode={nav.setAuthMode}
      onAuthed={handleAuthed}
      onHome={() => openHomepage("/")}
      onPasswordUpdated={() => {
        nav.setAuthMode("login");
        nav.setRoute("dashboard");
      }}
    />
  );
  // 2. The sign-in gate; 3. the editor; 4. the sign-in screen.
  if (requiresSignIn(nav.route) && !user) return authScreen;
  // The launcher keeps its place in the tree on every signed-in page, so its panel stays open
  // across the editor and the framed pages.
  const launcher =
    supabaseConfigured && user ? (
      <ChatLauncher
        projects={launcherProjects}
        currentProjectId={nav.curId}
        meId={user.id}
        lang={lang}
        online={online}
        open={chat.open}
        onOpenChange={chat.setOpen}
        target={chat.target}
        onTargetConsumed={chat.consumeTarget}
        attachProjectId={nav.route === "editor" && editor.viewedSheetId ? nav.curId : null}
        onArmDrawingCapture={chat.arm}
        pendingDrawingRef={chat.pendingRef}
        onClearPendingDrawingRef={chat.clearPendingRef}
        onOpenDrawingRef={chat.openDrawingRef}
      />
    ) : null;
  const withPins = (page: ReactElement) => (
    <OfflinePinsProvider online={online} sources={PIN_SOURCES} visibleProjectIds={projectIds}>
      {page}
      {launcher}
    </OfflinePinsProvider>
  );
  if (nav.route === "editor")
    return withPins(
      <EditorPage
        t={t}
        state={editor}
        user={user}
        online={online}
        project={project}
        callbacks={markupCallbacks}
        account={account}
        lang={lang}
        onOpenNotificationTarget={openNotificationTarget}
        todoCount={todoCount}
        onOpenInbox={openInbox}
        armDrawingPinNonce={chat.armNonce}
        onDrawingPinCaptured={chat.onDrawingPinCaptured}
        onBack={leaveEditor}
        onOpenRfqTab={openRfqTab}
        onMembersChanged={reloadProjects}
        setError={list.setError}
      />,
    );
  if (nav.route === "auth") return authScreen;
  // A link to a sheet opens it straight from the loading view, never by way of its project page.
  if (nav.route === "project" && pendingSheetId) return <LoadingView label={t("sh_opening_drawing")} />;

  // 5. The framed pages.
  const status = projectRouteStatus({
    route: nav.route,
    curId: nav.curId,
    projectIds: projects.map((p) => p.id),
    loaded: list.loaded,
    busy: list.busy,
    error: list.error,
  });
  const signedInPage = nav.route === "profile" ? null : ROUTE_PAGES[nav.route as "inbox" | "agents" | "catalog" | "templates" | "admin"];
  const ProfilePage = ROUTE_PAGES.profile;

  let main;
  if (status === "project" && project) {
    const pid = project.id;
    main = (
      <ProjectPage
        project={project}
        tab={nav.tab}
        setTab={nav.setTab}
        t={t}
        lang={lang}
        meId={user?.id ?? "u_me"}
        focus={focus}
        onBack={goHome}
        onOpenSheet={(sheet, options) => void opener.open(sheet, options)}
        onUpload={(id, files, setName, options) => actions.upload(id, files, setName, options)}
        onMergeSheets={(id, ids, name, setName) => actions.merge(id, ids, name, setName)}
        onListVersions={(sheetNo) => actions.listVersions(pid, sheetNo)}
        onListVersionSets={() => actions.listVersionSets(pid)}
        onCreateVersionSet={(name, date) => actions.createVersionSet(pid, name, date)}
        onPreviewCarry={(file, match) => actions.previewCarry(pid, file, match)}
        onDeleteSheet={(sheet) => actions.deleteSheet(pid, sheet)}
        onDeleteSheets={(sheets) => actions.deleteSheets(pid, sheets)}
        onLockSheet={(sheet, locked) => actions.lockSheet(pid, sheet, locked)}
        onUpdateSheetMeta={(sheetId, fields) => actions.updateSheetMeta(pid, sheetId, fields)}
        onInvite={async (email, role) => void (await actions.invite(pid, email, role))}
        onCopyInviteLink={actions.copyInviteLink}
        onChangeRole={(userId, role) => void actions.changeRole(pid, userId, role)}
        onRemove={(userId) => void actions.removeMember(pid, userId)}
        onTransferOwnership={(userId) => void actions.transferOwnership(pid, userId)}
        onLeave={() => void actions.leave(pid)}
        onRevoke={(id) => void actions.revokeInvitation(pid, id)}
        onSave={(fields) => actions.saveProject(pid, fields)}
        onDelete={() => void actions.deleteProject(pid)}
      />
    );
  } else if (nav.route === "profile" && ProfilePage && user) {
    main = (
      <ProfilePage
        lang={lang}
        setLang={setLang}
        theme={prefs.theme}
        setTheme={prefs.setTheme}
        user={user}
        onUserUpdated={setUser}
        section={nav.profileSection}
        setSection={nav.setProfileSection}
        onOpenAgents={ROUTE_PAGES.agents ? () => nav.setRoute("agents") : undefined}
        onOpenTemplates={ROUTE_PAGES.templates ? () => nav.setRoute("templates") : undefined}
        onOpenCatalog={ROUTE_PAGES.catalog ? () => nav.setRoute("catalog") : undefined}
        onOpenProject={openProject}
      />
    );
  } else if (signedInPage) {
    const Page = signedInPage;
    main = <Page lang={lang} projects={projects} onOpenProject={openProject} isAppAdmin={isAppAdmin} />;
  } else if (status === "pending") {
    main = <LoadingView label={t("sh_loading_project")} />;
  } else if (status === "failed") {
    main = <EmptyState icon="info" title={t("sh_err_projects_load")} body={list.error} action={<ShellButton onClick={retry}>{t("sh_retry")}</ShellButton>} />;
  } else if (status === "missing") {
    main = (
      <EmptyState
        icon="folder"
        title={t("sh_project_missing_t")}
        body={t("sh_project_missing_b")}
        action={
          <ShellButton variant="primary" onClick={goHome}>
            {t("sh_project_missing_a")}
          </ShellButton>
        }
      />
    );
  } else {
    main = (
      <ProjectDashboard
        t={t}
        lang={lang}
        projects={projects}
        folders={list.folders}
        user={{ id: user?.id ?? "u_me", name: user?.name ?? t("sh_user_fallback") }}
        onOpen={(id) => openProject(id)}
        onEdit={(id) => openProject(id, "settings")}
        onDelete={(id) => void actions.deleteProject(id)}
        onCreate={(fields) => void actions.createProject(fields)}
        onCreateFolder={(name) => void actions.createFolder(name)}
        onRenameFolder={(id, name) => void actions.renameFolder(id, name)}
        onDeleteFolder={(id) => void actions.deleteFolder(id)}
        onMoveToFolder={(id, folderId) => void actions.moveToFolder(id, folderId)}
        workPanel={
          <>
            <MyWorkPanel projects={projects} myId={user?.id ?? "u_me"} onOpenInbox={openInbox} onOpenProject={(id, item) => (item ? openRecord(id, item.kind, item.id) : openProject(id))} />
            <MyDraftFormsPanel projects={projects} myId={user?.id ?? "u_me"} onOpenProject={(id, tab) => openProject(id, tab)} />
          </>
        }
        banner={
          list.invitations.length > 0 ? (
            <PendingInvitationsBanner
              t={t}
              lang={lang}
              invitations={list.invitations}
              onAccept={async (invitation) => {
                try {
                  const projectId = await svc.acceptInvitationById(supabase, invitation.id);
                  await list.reload();
                  if (projectId) openProject(projectId);
                } catch (error) {
                  list.setError((error instanceof Error && error.message) || t("sh_err_invite_accept"));
                  throw error;
                }
              }}
            />
          ) : undefined
        }
      />
    );
  }

  const offline = supabaseConfigured && !online;
  return withPins(
    <div className="rt-app">
      {(offline || list.fromCache) && (
        <div className="rt-offline" role="status" aria-live="polite">
          <Icon name="cloud" size={16} />
          {t(offline ? "off_banner_offline" : "off_banner_cached")}
        </div>
      )}
      <AppBar
        t={t}
        lang={lang}
        setLang={setLang}
        theme={prefs.theme}
        setTheme={prefs.setTheme}
        user={user ?? { id: "u_me", name: t("sh_user_fallback") }}
        onHome={goHome}
        right={
          <>
            <AdminLink t={t} isAppAdmin={isAppAdmin} on={nav.route === "admin"} onOpen={() => nav.setRoute("admin")} />
            <NotificationBell lang={lang} hasUser={user !== null} onOpenTarget={openNotificationTarget} todoCount={todoCount} onOpenInbox={openInbox} />
          </>
        }
        left={
          status === "project" ? (
            <button type="button" className="sh-crumb" onClick={goHome}>
              <Icon name="chevLeft" size={16} />
              {t("pj_back")}
            </button>
          ) : undefined
        }
        {...account}
      />
      <main className="rt-main">
        <SurfaceErrorBoundary surface={nav.route} t={t} resetKey={`${nav.route}:${nav.curId ?? ""}`}>
          {main}
        </SurfaceErrorBoundary>
      </main>
      <StatusToast t={t} busy={list.busy} error={list.error} progress={progress} onRetry={retry} onDismiss={() => list.setError("")} />
      <DiagnosticsDrawer />
    </div>,
  );
}
