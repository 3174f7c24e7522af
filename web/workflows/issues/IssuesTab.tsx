// The project's issues tab: dashboard, filters, table, stamp catalogue, search and export.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { EmptyState } from "../../core/ui/shell/ShellForm";
import { Spinner } from "../../core/ui/shell/Spinner";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { downloadIssueListPdf, downloadProjectStatusPdf } from "../../reports/issueReports";
import { useDictionary } from "../../text/lang";
import { errorText } from "../status";
import { CrossRecordSearch, type RecordKind } from "./CrossRecordSearch";
import { DEFAULT_SORT, filterIssues, focusStep, isFilterActive, NO_FILTER, type IssueFilter, type IssueSort } from "./filters";
import { IssueDashboard } from "./IssueDashboard";
import { IssueFilterBar } from "./IssueFilterBar";
import { IssueTable } from "./IssueTable";
import { personName } from "./people";
import { downloadIssueRegister, issueRegisterLabels } from "./register";
import { buildSheetIndex, sheetOfRecord } from "../records/sheet-index";
import { issueSheetLabel } from "./sheet-label";
import { StampManager } from "./StampManager";
import { loadIssuesTab, type IssuesTabData } from "./tab-data";
import type { Issue } from "./types";
import "./issues.css";

const HIGHLIGHT_MS = 2400;

function useIssuesTabData(projectId: string, loadError: string) {
  const [data, setData] = useState<IssuesTabData | null>(null);
  const generation = useRef(0);
  const reload = useCallback(async () => {
    const mine = ++generation.current;
    const loaded = await loadIssuesTab(supabase, projectId, loadError);
    if (mine === generation.current) setData(loaded);
  }, [projectId, loadError]);
  useEffect(() => {
    setData(null);
    void reload();
    return () => void generation.current++;
  }, [reload]);
  return { data, reload };
}

export function IssuesTab(ctx: ProjectTabContext) {
  const { project, lang } = ctx;
  const dictionary = useDictionary();
  const text = dictionary.issues;
  const searchText = dictionary.globalSearch;
  const filterText = text.refine.filter;
  const { data, reload } = useIssuesTabData(project.id, text.loadError);
  const [filter, setFilter] = useState<IssueFilter>(NO_FILTER);
  const [sort, setSort] = useState<IssueSort>(DEFAULT_SORT);
  const [searching, setSearching] = useState(false);
  const [managingStamps, setManagingStamps] = useState(false);
  const [highlightId, setHighlightId] = useState<string | null>(null);
  const [building, setBuilding] = useState(false);
  const [pdfError, setPdfError] = useState("");
  const highlightRow = useRef<HTMLTableRowElement>(null);
  const handledFocus = useRef<string | null>(null);

  useEffect(() => {
    setFilter(NO_FILTER);
    setSort(DEFAULT_SORT);
    setSearching(false);
  }, [project.id]);

  const issues = data?.issues ?? [];
  const shown = useMemo(() => filterIssues(issues, filter, sort), [issues, filter, sort]);
  const stamps = useMemo(() => new Map((data?.stamps ?? []).map((stamp) => [stamp.id, stamp])), [data?.stamps]);
  const sheetIndex = useMemo(() => buildSheetIndex(project.sheets, data?.versions), [project.sheets, data?.versions]);
  const book = { members: project.members, externalLabel: text.external };
  const active = isFilterActive(filter);

  // Focus hand-off: once loaded, show the issue (clearing filters that hide it) for a moment.
  const focusId = ctx.focus.issueId;
  const focusOnDrawing = ctx.focus.onDrawing === true;
  useEffect(() => {
    if (!data || !focusId || handledFocus.current === focusId) return;
    const step = focusStep(data.issues, shown, focusId);
    if (step === "clearFilters") return setFilter(NO_FILTER);
    handledFocus.current = focusId;
    if (step === "consume") return;
    const focused = data.issues.find((issue) => issue.id === focusId);
    if (focusOnDrawing && focused) return openIssue(focused);
    setHighlightId(focusId);
    const frame = requestAnimationFrame(() => highlightRow.current?.scrollIntoView?.({ block: "center", behavior: "smooth" }));
    const timer = setTimeout(() => setHighlightId(null), HIGHLIGHT_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
    // openIssue is rebuilt every render; the hand-off runs once per focused id.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data, focusId, focusOnDrawing, shown]);

  const openIssue = (issue: Issue) => {
    const sheet = sheetOfRecord(issue, sheetIndex);
    if (sheet) ctx.onOpenSheet(sheet, { focusIssueId: issue.id });
  };
  const navigate = (kind: RecordKind) => ctx.setTab(kind === "issue" ? "issues" : kind);
  const exportCsv = () =>
    downloadIssueRegister(
      shown,
      issueRegisterLabels(lang, (issue) => issueSheetLabel(issue, sheetIndex), (id) => personName(id, book)),
    );

  // One report at a time; a failure is shown and nothing downloads.
  const buildPdf = async (build: () => Promise<void>) => {
    setBuilding(true);
    setPdfError("");
    try {
      await build();
    } catch (failure) {
      setPdfError(errorText(failure));
    } finally {
      setBuilding(false);
    }
  };
  const exportPdf = () =>
    buildPdf(() =>
      downloadIssueListPdf(shown, dictionary, { sheetLabel: (issue) => issueSheetLabel(issue, sheetIndex), personName: (id) => personName(id, book) }),
    );
  const statusReport = () => buildPdf(() => downloadProjectStatusPdf(supabase, project, dictionary));

  if (!data) {
    return (
      <div className="pj-section" role="status">
        <Spinner /> {text.loading}
      </div>
    );
  }
  const mayManage = hasProjectPermission(project.myRole, "uploadSheets");
  return (
    <div className="pj-section">
      <div className="pj-toolbar">
        <h2 className="pj-section__head">
          {text.title}
          <span className="pj-section__count">
            {active ? filterText.resultCount(issues.length, shown.length) : text.list.count(issues.length)}
          </span>
        </h2>
        <span className="dv-grow" />
        <ShellButton icon="search" aria-pressed={searching} onClick={() => setSearching((on) => !on)}>
          {searching ? searchText.close : searchText.open}
        </ShellButton>
        <ShellButton icon="tag" onClick={() => setManagingStamps(true)}>
          {text.refine.stamp.manage}
        </ShellButton>
        <ShellButton icon="save" disabled={shown.length === 0} title={shown.length === 0 ? text.exportEmptyHint : undefined} onClick={exportCsv}>
          {text.exportCsv}
        </ShellButton>
        <ShellButton icon="save" disabled={shown.length === 0 || building} onClick={() => void exportPdf()}>
          {text.exportPdf}
        </ShellButton>
        <ShellButton disabled={building} onClick={() => void statusReport()}>
          {text.statusReport.button}
        </ShellButton>
      </div>
      {pdfError && (
        <p className="iss-error" role="alert">
          {pdfError}
        </p>
      )}
      {data.error && (
        <p className="iss-error" role="alert">
          {data.error}
        </p>
      )}
      {searching && (
        <CrossRecordSearch
          projectId={project.id}
          records={{ issues, rfis: data.rfis, submittals: data.submittals }}
          onNavigate={navigate}
        />
      )}
      {issues.length > 0 && <IssueDashboard issues={issues} />}
      {issues.length > 0 && (
        <IssueFilterBar
          filter={filter}
          onChange={setFilter}
          members={project.members}
          stamps={data.stamps}
        />
      )}
      {issues.length === 0 ? (
        !data.error && <EmptyState icon="pin" title={text.list.emptyAll} body={text.list.emptyAllHint} />
      ) : shown.length === 0 ? (
        <p className="iss-muted">{text.list.emptyFiltered}</p>
      ) : (
        <IssueTable
          ref={highlightRow}
          issues={shown}
          sort={sort}
          onSort={setSort}
          highlightId={highlightId}
          stamps={stamps}
          photoCount={(issue) => data.tallies.get(issue.id)?.total ?? 0}
          sheetLabel={(issue) => issueSheetLabel(issue, sheetIndex)}
          assigneeName={(issue) => (issue.assignee ? personName(issue.assignee, book) : "—")}
          onOpen={openIssue}
        />
      )}
      {managingStamps && (
        <StampManager
          projectId={project.id}
          stamps={data.stamps}
          mayManage={mayManage}
          onChanged={reload}
          onClose={() => setManagingStamps(false)}
        />
      )}
    </div>
  );
}
