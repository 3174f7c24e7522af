// The signed-in phone home: the drawings, issues, RFI and alert tabs, the viewer over them
// and the RFI answer sheet.
import { useCallback, useEffect, useState } from "react";
import { rowTarget, type NotificationRow } from "../../communication/notifications/model";
import { useBell } from "../../communication/notifications/use-bell";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { authSignOut } from "../../core/identity/auth";
import type { SessionUser } from "../../core/identity/session-user";
import { Icon, type IconName } from "../../core/ui/icon";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { SurveySheetViewer } from "../../survey/screens/SurveySheetViewer";
import { surveyFeatureOn } from "../../survey/feature";
import type { ProjectView, SheetView } from "../../projects/service";
import { useDictionary, useLang } from "../../text/lang";
import { listIssues } from "../../workflows/issues/service";
import type { Issue } from "../../workflows/issues/types";
import { answerRfi, listRfis } from "../../workflows/rfis/service";
import type { Rfi } from "../../workflows/rfis/types";
import { MobileAlertsTab, MobileIssuesTab, MobileRfiTab } from "./MobileRecordTabs";
import { MobileProjectList, MobileSheetList } from "./MobileSheetsTab";
import { MobileSheetViewer } from "./MobileSheetViewer";
import { RfiAnswerSheet } from "./RfiAnswerSheet";
import { readSheetNo } from "./mobile-backend";
import { badgeText, canAnswerRfi, findRecordSheet } from "./mobile-rules";
import { useMobileIssues, useMobileRfis } from "./use-mobile-records";
import { useMobileProjects } from "./use-mobile-projects";

type MobileTab = "sheets" | "issues" | "rfi" | "alerts";

const TABS: readonly [MobileTab, IconName][] = [
  ["sheets", "grid"],
  ["issues", "pin"],
  ["rfi", "comment"],
  ["alerts", "bell"],
];

interface ViewerTarget {
  project: ProjectView;
  sheet: SheetView;
  focusIssueId?: string;
  focusRfiId?: string;
}

/** Whether the selected project has the field survey on (offline: as last answered); an answer for another project counts as no. */
function useFieldSurvey(projectId: string | null, online: boolean): boolean {
  const [answer, setAnswer] = useState<{ projectId: string; ok: boolean } | null>(null);
  useEffect(() => {
    if (!projectId) return;
    let live = true;
    surveyFeatureOn(projectId, online).then(
      (ok) => live && setAnswer({ projectId, ok }),
      () => live && setAnswer({ projectId, ok: false }),
    );
    return () => {
      live = false;
    };
  }, [projectId, online]);
  return answer !== null && answer.projectId === projectId && answer.ok;
}

export interface MobileHomeProps {
  user: SessionUser;
  online: boolean;
}

export function MobileHome({ user, online }: MobileHomeProps) {
  const d = useDictionary();
  const { lang } = useLang();
  const toast = useToast();
  const [tab, setTab] = useState<MobileTab>("sheets");
  const { projects, error, reload } = useMobileProjects(user, online, lang, d.mobile.projects.loadError);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  // The selected project always is the list's fresh copy; gone from the list, none is selected.
  const selected = projects?.find((p) => p.id === selectedId) ?? null;
  const [viewer, setViewer] = useState<ViewerTarget | null>(null);
  const [survey, setSurvey] = useState<{ project: ProjectView; sheet: SheetView } | null>(null);
  const surveyOn = useFieldSurvey(selected?.id ?? null, online);
  const [openRfi, setOpenRfi] = useState<Rfi | null>(null);
  const issues = useMobileIssues(projects, online, tab === "issues", d.mobile.issues.loadError);
  const rfis = useMobileRfis(projects, online, tab === "rfi", d.mobile.rfi.loadError);
  const bell = useBell(online && supabase !== null);
  const { reload: reloadBell } = bell;

  useEffect(() => {
    if (online && supabase) void reloadBell();
  }, [online, reloadBell]);
  const bellFailed = bell.load.kind === "error";
  useEffect(() => {
    if (bellFailed) toast.error(d.notifications.loadError);
  }, [bellFailed, toast, d]);

  const projectOf = useCallback((id: string | null) => projects?.find((p) => p.id === id) ?? null, [projects]);

  const openRecord = useCallback(
    async (projectId: string, sheetId: string | null, missingText: string, focus: Pick<ViewerTarget, "focusIssueId" | "focusRfiId">) => {
      const project = projectOf(projectId);
      if (!project) return;
      const sheet = await findRecordSheet(project, sheetId, readSheetNo);
      if (!sheet) toast.error(missingText);
      else setViewer({ project, sheet, ...focus });
    },
    [projectOf, toast],
  );
  const openIssue = useCallback(
    (issue: Issue) => void openRecord(issue.project_id, issue.sheet_id, d.mobile.issues.noSheet, { focusIssueId: issue.id }),
    [openRecord, d],
  );
  const openRfiInDrawing = (rfi: Rfi) => {
    setOpenRfi(null);
    void openRecord(rfi.project_id, rfi.sheet_id, d.mobile.rfi.noPin, { focusRfiId: rfi.id });
  };

  const openNotification = async (row: NotificationRow) => {
    bell.markOneRead(row);
    const target = rowTarget(row);
    if (!row.project_id || (target?.kind !== "issue" && target?.kind !== "rfi")) return;
    try {
      if (target.kind === "issue") {
        const issue = (await listIssues(supabase, row.project_id)).find((i) => i.id === target.id);
        if (issue) openIssue(issue);
      } else {
        const rfi = (await listRfis(supabase, row.project_id)).find((r) => r.id === target.id);
        if (rfi) setOpenRfi(rfi);
      }
    } catch {
      // The alert stays read; the record is one tab away.
    }
  };

  const submitAnswer = async (rfi: Rfi, answer: string): Promise<boolean> => {
    try {
      const answered = await answerRfi(supabase, rfi.id, answer);
      setOpenRfi(answered);
      rfis.replace(answered);
      toast.success(d.mobile.rfi.answerDone);
      return true;
    } catch (failure) {
      toast.error(failure instanceof Error && failure.message ? failure.message : d.mobile.rfi.answerError);
      return false;
    }
  };

  const closeViewer = () => {
    setViewer(null);
    if (issues.rows !== null) issues.reload();
  };

  if (survey) return <SurveySheetViewer project={survey.project} sheet={survey.sheet} online={online} onClose={() => setSurvey(null)} />;
  if (viewer)
    return (
      <MobileSheetViewer
        user={user}
        project={viewer.project}
        sheet={viewer.sheet}
        online={online}
        focusIssueId={viewer.focusIssueId}
        focusRfiId={viewer.focusRfiId}
        onClose={closeViewer}
      />
    );

  const inProject = tab === "sheets" && selected !== null;
  const badge = badgeText(bell.unread);
  return (
    <div className="mb-home">
      <header className="mb-topbar">
        {inProject ? (
          <>
            <ShellIconButton name="chevLeft" tip={d.mobile.common.backToProjects} onClick={() => setSelectedId(null)} />
            <strong className="mb-topbar__title">{selected.name}</strong>
          </>
        ) : (
          <>
            <strong className="mb-topbar__title mb-brand">{d.app.name}</strong>
            <span className="mb-muted">{user.name}</span>
            <ShellIconButton name="close" tip={d.mobile.common.signOut} onClick={() => void authSignOut()} />
          </>
        )}
      </header>
      {!online && (
        <div className="mb-offline" role="status">
          <Icon name="warn" size={16} />
          <span>{d.mobile.offline.banner}</span>
        </div>
      )}
      <main className="mb-content">
        {tab === "sheets" &&
          (selected ? (
            <MobileSheetList
              project={selected}
              online={online}
              onOpen={(sheet) => setViewer({ project: selected, sheet })}
              onSurvey={surveyOn ? (sheet) => setSurvey({ project: selected, sheet }) : undefined}
            />
          ) : (
            <MobileProjectList projects={projects} error={error} onReload={reload} onSelect={(p) => setSelectedId(p.id)} />
          ))}
        {tab === "issues" && <MobileIssuesTab {...issues} online={online} projects={projects} onReload={issues.reload} onOpen={openIssue} />}
        {tab === "rfi" && <MobileRfiTab {...rfis} online={online} projects={projects} onReload={rfis.reload} onOpen={setOpenRfi} />}
        {tab === "alerts" && (
          <MobileAlertsTab
            rows={bell.rows}
            unread={bell.unread}
            titles={bell.titles}
            loading={bell.load.kind === "loading"}
            online={online}
            projects={projects}
            onReload={() => void reloadBell()}
            onMarkAllRead={bell.markAllRead}
            onOpen={(row) => void openNotification(row)}
          />
        )}
      </main>
      <nav className="mb-tabbar" role="tablist">
        {TABS.map(([key, icon]) => (
          <button key={key} type="button" role="tab" aria-selected={tab === key} className="mb-tab" onClick={() => setTab(key)}>
            <Icon name={icon} size={20} />
            <span>{d.mobile.tabs[key]}</span>
            {key === "alerts" && badge && <span className="mb-tab__badge">{badge}</span>}
          </button>
        ))}
      </nav>
      {openRfi && (
        <RfiAnswerSheet
          rfi={openRfi}
          projectName={projectOf(openRfi.project_id)?.name ?? ""}
          canAnswer={canAnswerRfi(projectOf(openRfi.project_id)?.myRole, openRfi.status)}
          onAnswer={(answer) => submitAnswer(openRfi, answer)}
          onOpenInDrawing={() => openRfiInDrawing(openRfi)}
          onClose={() => setOpenRfi(null)}
        />
      )}
    </div>
  );
}
