// The project's RFI tab: filters, sortable register with CSV export, create dialog and detail.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { listIssues } from "../issues/service";
import type { Issue } from "../issues/types";
import { errorText, normalizePriority, normalizeRfiStatus, PRIORITIES, priorityColor, RFI_STATUSES, rfiEvidenceCount, rfiStatusColor } from "../status";
import { filterRfis, isRfiFilterActive, NO_RFI_FILTER, type RfiFilter, type RfiSort, type RfiSortKey } from "./filters";
import { BallFilter, RecordTabHead, SortableHead } from "../records/RecordTabParts";
import { downloadRfiRegister } from "./register";
import { RfiCreateDialog } from "./RfiCreateDialog";
import { RfiDetail } from "./RfiDetail";
import { countRfiAttachments, listRfis } from "./service";
import type { Rfi } from "./types";
import "../records/records.css";

const SORT_KEYS: readonly RfiSortKey[] = ["number", "status", "priority", "due", "created"];
const COLUMNS = ["number", "subject", "status", "priority", "ball", "discipline", "due", "created"] as const;
const colorVar = (color: string) => ({ "--status-color": color }) as CSSProperties;

export function RfiTab(ctx: ProjectTabContext) {
  const { project, meId, lang } = ctx;
  const text = useDictionary().rfi;
  const canCollaborate = hasProjectPermission(project.myRole, "comment");
  const [rfis, setRfis] = useState<Rfi[] | null>(null);
  const [counts, setCounts] = useState<Map<string, number>>(new Map());
  const [issues, setIssues] = useState<Issue[] | null>(null);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<RfiFilter>(NO_RFI_FILTER);
  const [sort, setSort] = useState<RfiSort>({ key: "number", direction: 1 });
  const [openId, setOpenId] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const handledFocus = useRef<string | null>(null);

  const reloadIssues = useCallback(async () => {
    try {
      setIssues(await listIssues(supabase, project.id));
    } catch {
      // The conversion stays unavailable until the issues load.
    }
  }, [project.id]);
  const reload = useCallback(async () => {
    countRfiAttachments(supabase, project.id).then(setCounts, (failure) => diagLog("warn", "rfiApi", "첨부 수 조회 실패", errorText(failure)));
    try {
      setRfis(await listRfis(supabase, project.id));
      setError("");
    } catch (failure) {
      setError(errorText(failure) || text.loadError);
    }
  }, [project.id, text.loadError]);
  useEffect(() => {
    setRfis(null);
    setIssues(null);
    void reload();
    void reloadIssues();
  }, [reload, reloadIssues]);

  const focusId = ctx.focus.rfiId;
  useEffect(() => {
    if (!rfis || !focusId || handledFocus.current === focusId) return;
    handledFocus.current = focusId;
    if (rfis.some((r) => r.id === focusId)) setOpenId(focusId);
  }, [rfis, focusId]);

  const all = rfis ?? [];
  const shown = useMemo(() => filterRfis(all, filter, sort, meId), [all, filter, sort, meId]);
  const active = isRfiFilterActive(filter);
  const nameOf = (id: string) => project.members.find((m) => m.id === id)?.name || id.slice(0, 8);
  const open = all.find((r) => r.id === openId) ?? null;
  const set = (fields: Partial<RfiFilter>) => setFilter({ ...filter, ...fields });

  return (
    <div className="rec-tab">
      <RecordTabHead
        heading={active ? text.filter.resultCount(shown.length, all.length) : text.count(all.length)}
        exportText={text.exportCsv}
        emptyHint={text.exportEmptyHint}
        canExport={shown.length > 0}
        onExport={() => downloadRfiRegister(shown, lang, nameOf)}
        newText={text.new}
        onNew={canCollaborate ? () => setCreating(true) : undefined}
      />
      {error && <p className="rec-error" role="alert">{error}</p>}
      <div className="rec-filters">
        <input type="search" aria-label={text.filter.search} placeholder={text.filter.searchPlaceholder} value={filter.search} onChange={(e) => set({ search: e.target.value })} />
        <label>{text.filter.status}
          <select value={filter.status} onChange={(e) => set({ status: e.target.value })}>
            <option value="all">{text.filter.all}</option>
            {RFI_STATUSES.map((s) => <option key={s} value={s}>{text.status[s]}</option>)}
          </select>
        </label>
        <BallFilter label={text.filter.ball} value={filter.ball} onChange={(ball) => set({ ball })}
          texts={{ all: text.filter.all, mine: text.filter.mine, unassigned: text.unassigned }} members={project.members} />
        <label>{text.filter.priority}
          <select value={filter.priority} onChange={(e) => set({ priority: e.target.value })}>
            <option value="all">{text.filter.all}</option>
            {PRIORITIES.map((p) => <option key={p} value={p}>{text.priority[p]}</option>)}
          </select>
        </label>
        <label><input type="checkbox" checked={filter.overdue} onChange={(e) => set({ overdue: e.target.checked })} />{text.filter.overdue}</label>
        {active && <ShellButton size="sm" variant="ghost" onClick={() => setFilter(NO_RFI_FILTER)}>{text.filter.clear}</ShellButton>}
      </div>
      {rfis && shown.length === 0 ? (
        <p className="rec-muted">{active ? text.emptyFiltered : text.emptyAll}</p>
      ) : (
        <table className="rec-table">
          <SortableHead columns={COLUMNS} labels={text.columns} sortable={SORT_KEYS} sort={sort} onSort={setSort} />
          <tbody>
            {shown.map((rfi) => {
              const status = normalizeRfiStatus(rfi.status);
              const priority = normalizePriority(rfi.priority);
              const evidence = rfiEvidenceCount(rfi, counts.get(rfi.id) ?? 0);
              return (
                <tr key={rfi.id} tabIndex={0} onClick={() => setOpenId(rfi.id)} onKeyDown={(e) => e.key === "Enter" && setOpenId(rfi.id)}>
                  <td><span className="rec-num" style={colorVar(rfiStatusColor(status))}>#{rfi.number}</span></td>
                  <td>{rfi.subject} {evidence > 0 && <span className="rec-chip">{text.evidenceCount(evidence)}</span>}</td>
                  <td><span className="rec-chip" style={colorVar(rfiStatusColor(status))}>{text.status[status]}</span></td>
                  <td><span className="rec-chip" style={colorVar(priorityColor(priority))}>{text.priority[priority]}</span></td>
                  <td>{rfi.ball_in_court ? nameOf(rfi.ball_in_court) : text.unassigned}</td>
                  <td>{rfi.discipline || "—"}</td>
                  <td>{rfi.due_date || "—"}</td>
                  <td>{rfi.created_at ? rfi.created_at.slice(0, 10) : "—"}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {creating && (
        <RfiCreateDialog
          projectId={project.id}
          sheets={project.sheets}
          onClose={() => setCreating(false)}
          onCreated={(rfi) => {
            setCreating(false);
            void reload().then(() => setOpenId(rfi.id));
          }}
        />
      )}
      {open && (
        <RfiDetail
          rfi={open}
          project={project}
          meId={meId}
          issues={issues}
          onClose={() => setOpenId(null)}
          onChanged={reload}
          onIssuesChanged={reloadIssues}
          onOpenSheet={ctx.onOpenSheet}
        />
      )}
    </div>
  );
}
