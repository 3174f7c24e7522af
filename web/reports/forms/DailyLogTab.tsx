// The project's daily-log tab: one log per day, written by editors, locked once submitted.
import { useCallback } from "react";
import { supabase } from "../../core/backend/client";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { Chip } from "../../workflows/records/RecordTabParts";
import { DailyLogDialog } from "./DailyLogDialog";
import { FormTab } from "./FormTab";
import { authorName, canWriteForms } from "./rules";
import { listDailyLogs } from "./service";
import { workforceTotal, type DailyLog } from "./types";

export const STATUS_COLOR = { draft: "var(--warning-fg, #b54708)", submitted: "var(--success-fg, #067647)" } as const;

export function DailyLogTab(ctx: ProjectTabContext) {
  const { project, meId } = ctx;
  const dictionary = useDictionary();
  const d = dictionary.dailyLog;
  const canWrite = canWriteForms(project.myRole);
  const load = useCallback(() => listDailyLogs(supabase, project.id), [project.id]);
  return (
    <FormTab<DailyLog>
      texts={{ ...d, emptyBody: canWrite ? d.emptyBody : d.emptyBodyNoWrite }}
      canWrite={canWrite}
      load={load}
      columns={[d.date, d.weather, d.workforce, dictionary.inspection.author, dictionary.inspection.status]}
      cells={(log) => {
        const total = workforceTotal(log.body);
        return (
          <>
            <td>{log.log_date}</td>
            <td>{log.weather || "—"}</td>
            <td>{total > 0 ? `${d.count_} ${total}` : ""}</td>
            <td>{authorName(log.author, meId, project.members, dictionary.issues.me)}</td>
            <td><Chip color={STATUS_COLOR[log.status]}>{log.status === "submitted" ? d.statusSubmitted : d.statusDraft}</Chip></td>
          </>
        );
      }}
      dialog={(log, done) => <DailyLogDialog log={log} project={project} meId={meId} canWrite={canWrite} onDone={done} />}
    />
  );
}
