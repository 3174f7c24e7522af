// The project's submittals tab: the record tab with the submittal filters and columns.
import { useCallback } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { memberNameOf, shortDate } from "../records/records";
import { RecordTab } from "../records/RecordTab";
import { BallFilter, CheckFilter, Chip, ChoiceFilter, RecordNumber, SearchFilter, type ColumnSort } from "../records/RecordTabParts";
import { normalizeSubmittalStatus, normalizeSubmittalType, SUBMITTAL_STATUSES, SUBMITTAL_TYPES, submittalStatusColor } from "../status";
import { filterSubmittals, isSubmittalFilterActive, NO_SUBMITTAL_FILTER, type SubmittalFilter, type SubmittalSortKey } from "./filters";
import { downloadSubmittalRegister } from "./register";
import { listSubmittals } from "./service";
import { SubmittalCreateDialog } from "./SubmittalCreateDialog";
import { SubmittalDetail } from "./SubmittalDetail";
import type { Submittal } from "./types";

const SORT_KEYS: readonly SubmittalSortKey[] = ["number", "status", "due", "created"];
const COLUMNS = ["number", "title", "type", "status", "ball", "spec", "reviews", "due", "created"] as const;

export function SubmittalTab(ctx: ProjectTabContext) {
  const { project, meId, lang } = ctx;
  const text = useDictionary().submittal;
  const load = useCallback(() => listSubmittals(supabase, project.id), [project.id]);
  const apply = useCallback(
    (rows: readonly Submittal[], filter: SubmittalFilter, sort: ColumnSort<SubmittalSortKey>) => filterSubmittals(rows, filter, sort, meId),
    [meId],
  );
  const nameOf = memberNameOf(project.members);
  const myName = project.members.find((m) => m.id === meId)?.name ?? "";

  return (
    <RecordTab
      text={text}
      load={load}
      focusId={ctx.focus.submittalId}
      canCreate={hasProjectPermission(project.myRole, "comment")}
      noFilter={NO_SUBMITTAL_FILTER}
      isFilterActive={isSubmittalFilterActive}
      apply={apply}
      filters={(filter, set) => (
        <>
          <SearchFilter label={text.filter.searchPlaceholder} placeholder={text.filter.searchPlaceholder} value={filter.search} onChange={(search) => set({ search })} />
          <ChoiceFilter label={text.columns.status} value={filter.status} all={text.filter.all} options={SUBMITTAL_STATUSES} labels={text.status} onChange={(status) => set({ status })} />
          <ChoiceFilter label={text.columns.type} value={filter.type} all={text.filter.all} options={SUBMITTAL_TYPES} labels={text.type} onChange={(type) => set({ type })} />
          <BallFilter label={text.columns.ball} value={filter.ball} onChange={(ball) => set({ ball })}
            texts={{ all: text.filter.all, mine: text.filter.mine(myName), unassigned: text.unassigned }} members={project.members} />
          <CheckFilter label={text.filter.overdue} checked={filter.overdue} onChange={(overdue) => set({ overdue })} />
        </>
      )}
      columns={COLUMNS}
      columnLabels={text.columns}
      sortKeys={SORT_KEYS}
      cells={(item) => {
        const status = normalizeSubmittalStatus(item.status);
        return (
          <>
            <td><RecordNumber number={item.number} color={submittalStatusColor(status)} /></td>
            <td>{item.title}</td>
            <td><Chip>{text.type[normalizeSubmittalType(item.submittal_type)]}</Chip></td>
            <td><Chip color={submittalStatusColor(status)}>{text.status[status]}</Chip></td>
            <td>{item.ball_in_court ? nameOf(item.ball_in_court) : text.unassigned}</td>
            <td>{item.spec_section || "—"}</td>
            <td>{item.revision > 0 ? text.rev(item.revision) : "—"}</td>
            <td>{item.due_date || "—"}</td>
            <td>{shortDate(item.created_at)}</td>
          </>
        );
      }}
      onExport={(shown) => downloadSubmittalRegister(shown, lang, nameOf)}
      create={(done, cancel) => <SubmittalCreateDialog projectId={project.id} sheets={project.sheets} onClose={cancel} onCreated={done} />}
      detail={(item, close, reload) => (
        <SubmittalDetail item={item} project={project} meId={meId} onClose={close} onChanged={reload} onOpenSheet={ctx.onOpenSheet} />
      )}
    />
  );
}
