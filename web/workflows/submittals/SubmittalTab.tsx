// The project's submittals tab: filters, sortable register with CSV export, create dialog
// and detail drawer.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { errorText, normalizeSubmittalStatus, normalizeSubmittalType, SUBMITTAL_STATUSES, SUBMITTAL_TYPES, submittalStatusColor } from "../status";
import "../records/records.css";
import { BallFilter, RecordTabHead, SortableHead } from "../records/RecordTabParts";
import { downloadSubmittalRegister, filterSubmittals, isSubmittalFilterActive, NO_SUBMITTAL_FILTER, type SubmittalFilter, type SubmittalSort, type SubmittalSortKey } from "./filters";
import { listSubmittals } from "./service";
import { SubmittalCreateDialog } from "./SubmittalCreateDialog";
import { SubmittalDetail } from "./SubmittalDetail";
import type { Submittal } from "./types";

const SORT_KEYS: readonly SubmittalSortKey[] = ["number", "status", "due", "created"];
const COLUMNS = ["number", "title", "type", "status", "ball", "spec", "reviews", "due", "created"] as const;
const colorVar = (color: string) => ({ "--status-color": color }) as CSSProperties;

export function SubmittalTab(ctx: ProjectTabContext) {
  const { project, meId, lang } = ctx;
  const text = useDictionary().submittal;
  const canCollaborate = hasProjectPermission(project.myRole, "comment");
  const [items, setItems] = useState<Submittal[] | null>(null);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<SubmittalFilter>(NO_SUBMITTAL_FILTER);
  const [sort, setSort] = useState<SubmittalSort>({ key: "number", direction: 1 });
  const [openId, setOpenId] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const handledFocus = useRef<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setItems(await listSubmittals(supabase, project.id));
      setError("");
    } catch (failure) {
      setError(errorText(failure) || text.loadError);
    }
  }, [project.id, text.loadError]);
  useEffect(() => {
    setItems(null);
    void reload();
  }, [reload]);

  const focusId = ctx.focus.submittalId;
  useEffect(() => {
    if (!items || !focusId || handledFocus.current === focusId) return;
    handledFocus.current = focusId;
    if (items.some((i) => i.id === focusId)) setOpenId(focusId);
  }, [items, focusId]);

  const all = items ?? [];
  const shown = useMemo(() => filterSubmittals(all, filter, sort, meId), [all, filter, sort, meId]);
  const active = isSubmittalFilterActive(filter);
  const nameOf = (id: string) => project.members.find((m) => m.id === id)?.name || id.slice(0, 8);
  const myName = project.members.find((m) => m.id === meId)?.name ?? "";
  const open = all.find((i) => i.id === openId) ?? null;
  const set = (fields: Partial<SubmittalFilter>) => setFilter({ ...filter, ...fields });

  return (
    <div className="rec-tab">
      <RecordTabHead
        heading={active ? text.filter.resultCount(shown.length, all.length) : text.count(all.length)}
        exportText={text.exportCsv}
        emptyHint={text.exportEmptyHint}
        canExport={shown.length > 0}
        onExport={() => downloadSubmittalRegister(shown, lang, nameOf)}
        newText={text.new}
        onNew={canCollaborate ? () => setCreating(true) : undefined}
      />
      {error && <p className="rec-error" role="alert">{error}</p>}
      <div className="rec-filters">
        <input type="search" aria-label={text.filter.searchPlaceholder} placeholder={text.filter.searchPlaceholder} value={filter.search}
          onChange={(e) => set({ search: e.target.value })} />
        <label>{text.columns.status}
          <select value={filter.status} onChange={(e) => set({ status: e.target.value })}>
            <option value="all">{text.filter.all}</option>
            {SUBMITTAL_STATUSES.map((s) => <option key={s} value={s}>{text.status[s]}</option>)}
          </select>
        </label>
        <label>{text.columns.type}
          <select value={filter.type} onChange={(e) => set({ type: e.target.value })}>
            <option value="all">{text.filter.all}</option>
            {SUBMITTAL_TYPES.map((t) => <option key={t} value={t}>{text.type[t]}</option>)}
          </select>
        </label>
        <BallFilter label={text.columns.ball} value={filter.ball} onChange={(ball) => set({ ball })}
          texts={{ all: text.filter.all, mine: text.filter.mine(myName), unassigned: text.unassigned }} members={project.members} />
        <label><input type="checkbox" checked={filter.overdue} onChange={(e) => set({ overdue: e.target.checked })} />{text.filter.overdue}</label>
        {active && <ShellButton size="sm" variant="ghost" onClick={() => setFilter(NO_SUBMITTAL_FILTER)}>{text.filter.clear}</ShellButton>}
      </div>
      {items && shown.length === 0 ? (
        <p className="rec-muted">{active ? text.emptyFiltered : text.emptyAll}</p>
      ) : (
        <table className="rec-table">
          <SortableHead columns={COLUMNS} labels={text.columns} sortable={SORT_KEYS} sort={sort} onSort={setSort} />
          <tbody>
            {shown.map((item) => {
              const status = normalizeSubmittalStatus(item.status);
              return (
                <tr key={item.id} tabIndex={0} onClick={() => setOpenId(item.id)} onKeyDown={(e) => e.key === "Enter" && setOpenId(item.id)}>
                  <td><span className="rec-num" style={colorVar(submittalStatusColor(status))}>#{item.number}</span></td>
                  <td>{item.title}</td>
                  <td><span className="rec-chip">{text.type[normalizeSubmittalType(item.submittal_type)]}</span></td>
                  <td><span className="rec-chip" style={colorVar(submittalStatusColor(status))}>{text.status[status]}</span></td>
                  <td>{item.ball_in_court ? nameOf(item.ball_in_court) : text.unassigned}</td>
                  <td>{item.spec_section || "—"}</td>
                  <td>{item.revision > 0 ? text.rev(item.revision) : "—"}</td>
                  <td>{item.due_date || "—"}</td>
                  <td>{item.created_at ? item.created_at.slice(0, 10) : "—"}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {creating && (
        <SubmittalCreateDialog projectId={project.id} sheets={project.sheets} onClose={() => setCreating(false)}
          onCreated={(item) => {
            setCreating(false);
            void reload().then(() => setOpenId(item.id));
          }} />
      )}
      {open && (
        <SubmittalDetail item={open} project={project} meId={meId} onClose={() => setOpenId(null)} onChanged={reload} onOpenSheet={ctx.onOpenSheet} />
      )}
    </div>
  );
}
