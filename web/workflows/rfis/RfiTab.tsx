// The project's RFI tab: the record tab with the RFI filters and columns, attachment counts
// for the evidence chip, and the project's issues for the conversion rule.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import { hasProjectPermission } from "../../core/identity/project-roles";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { listIssues } from "../issues/service";
import type { Issue } from "../issues/types";
import { memberNameOf, shortDate } from "../records/records";
import { RecordTab } from "../records/RecordTab";
import { BallFilter, CheckFilter, Chip, ChoiceFilter, RecordNumber, SearchFilter, type ColumnSort } from "../records/RecordTabParts";
import { errorText, normalizePriority, normalizeRfiStatus, PRIORITIES, priorityColor, RFI_STATUSES, rfiEvidenceCount, rfiStatusColor } from "../status";
import { filterRfis, isRfiFilterActive, NO_RFI_FILTER, type RfiFilter, type RfiSortKey } from "./filters";
import { downloadRfiRegister } from "./register";
import { RfiCreateDialog } from "./RfiCreateDialog";
import { RfiDetail } from "./RfiDetail";
import { countRfiAttachments, listRfis } from "./service";
import type { Rfi } from "./types";

const SORT_KEYS: readonly RfiSortKey[] = ["number", "status", "priority", "due", "created"];
const COLUMNS = ["number", "subject", "status", "priority", "ball", "discipline", "due", "created"] as const;

export function RfiTab(ctx: ProjectTabContext) {
  const { project, meId, lang } = ctx;
  const text = useDictionary().rfi;
  const [counts, setCounts] = useState<Map<string, number>>(new Map());
  const [issues, setIssues] = useState<Issue[] | null>(null);

  const reloadIssues = useCallback(async () => {
    try {
      setIssues(await listIssues(supabase, project.id));
    } catch {
      // The conversion stays unavailable until the issues load.
    }
  }, [project.id]);
  useEffect(() => {
    setIssues(null);
    void reloadIssues();
  }, [reloadIssues]);
  const load = useCallback(() => {
    countRfiAttachments(supabase, project.id).then(setCounts, (failure) => diagLog("warn", "rfiApi", "첨부 수 조회 실패", errorText(failure)));
    return listRfis(supabase, project.id);
  }, [project.id]);
  const apply = useCallback((rows: readonly Rfi[], filter: RfiFilter, sort: ColumnSort<RfiSortKey>) => filterRfis(rows, filter, sort, meId), [meId]);
  const nameOf = memberNameOf(project.members);

  return (
    <RecordTab
      text={text}
      load={load}
      focusId={ctx.focus.rfiId}
      canCreate={hasProjectPermission(project.myRole, "comment")}
      noFilter={NO_RFI_FILTER}
      isFilterActive={isRfiFilterActive}
      apply={apply}
      filters={(filter, set) => (
        <>
          <SearchFilter label={text.filter.search} placeholder={text.filter.searchPlaceholder} value={filter.search} onChange={(search) => set({ search })} />
          <ChoiceFilter label={text.filter.status} value={filter.status} all={text.filter.all} options={RFI_STATUSES} labels={text.status} onChange={(status) => set({ status })} />
          <BallFilter label={text.filter.ball} value={filter.ball} onChange={(ball) => set({ ball })}
            texts={{ all: text.filter.all, mine: text.filter.mine, unassigned: text.unassigned }} members={project.members} />
          <ChoiceFilter label={text.filter.priority} value={filter.priority} all={text.filter.all} options={PRIORITIES} labels={text.priority} onChange={(priority) => set({ priority })} />
          <CheckFilter label={text.filter.overdue} checked={filter.overdue} onChange={(overdue) => set({ overdue })} />
        </>
      )}
      columns={COLUMNS}
      columnLabels={text.columns}
      sortKeys={SORT_KEYS}
      cells={(rfi) => {
        const status = normalizeRfiStatus(rfi.status);
        const priority = normalizePriority(rfi.priority);
        const evidence = rfiEvidenceCount(rfi, counts.get(rfi.id) ?? 0);
        return (
          <>
            <td><RecordNumber number={rfi.number} color={rfiStatusColor(status)} /></td>
            <td>{rfi.subject} {evidence > 0 && <Chip>{text.evidenceCount(evidence)}</Chip>}</td>
            <td><Chip color={rfiStatusColor(status)}>{text.status[status]}</Chip></td>
            <td><Chip color={priorityColor(priority)}>{text.priority[priority]}</Chip></td>
            <td>{rfi.ball_in_court ? nameOf(rfi.ball_in_court) : text.unassigned}</td>
            <td>{rfi.discipline || "—"}</td>
            <td>{rfi.due_date || "—"}</td>
            <td>{shortDate(rfi.created_at)}</td>
          </>
        );
      }}
      onExport={(shown) => downloadRfiRegister(shown, lang, nameOf)}
      create={(done, cancel) => <RfiCreateDialog projectId={project.id} sheets={project.sheets} onClose={cancel} onCreated={done} />}
      detail={(rfi, close, reload) => (
        <RfiDetail
          rfi={rfi}
          project={project}
          meId={meId}
          issues={issues}
          onClose={close}
          onChanged={reload}
          onIssuesChanged={reloadIssues}
          onOpenSheet={ctx.onOpenSheet}
        />
      )}
    />
  );
}
