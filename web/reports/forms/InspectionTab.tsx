// The project's safety-inspection tab. It lists every inspection log, the exterior survey's
// logs included, which open in the same dialog and keep their survey body.
import { useCallback } from "react";
import { supabase } from "../../core/backend/client";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import type { Dictionary } from "../../text/dictionary";
import { useDictionary } from "../../text/lang";
import { Chip } from "../../workflows/records/RecordTabParts";
import { STATUS_COLOR } from "./DailyLogTab";
import { FormTab } from "./FormTab";
import { InspectionDialog } from "./InspectionDialog";
import { authorName, canWriteForms } from "./rules";
import { listInspectionLogs } from "./service";
import type { InspectionBody, InspectionLog } from "./types";

/** Passes, then fails, unchecked items and photos when there are any. */
export function inspectionSummary(body: InspectionBody, text: Dictionary["inspection"]): string {
  const items = body.items ?? [];
  const count = (result: string) => items.filter((i) => i?.result === result).length;
  const photos = (body.entries ?? []).reduce((n, e) => n + (Array.isArray(e?.photos) ? e.photos.length : 0), 0);
  const parts = [text.resultSummary(count("pass"))];
  if (count("fail") > 0) parts.push(text.failCount(count("fail")));
  if (count("unchecked") > 0) parts.push(text.uncheckedCount(count("unchecked")));
  if (photos > 0) parts.push(text.photoCount(photos));
  return parts.join(" · ");
}

export function InspectionTab(ctx: ProjectTabContext) {
  const { project, meId } = ctx;
  const dictionary = useDictionary();
  const i = dictionary.inspection;
  const canWrite = canWriteForms(project.myRole);
  const load = useCallback(() => listInspectionLogs(supabase, project.id), [project.id]);
  return (
    <FormTab<InspectionLog>
      texts={{ ...i, emptyBody: canWrite ? i.sub : i.noWrite }}
      canWrite={canWrite}
      load={load}
      columns={[i.date, i.type, i.area, i.result, i.author, i.status]}
      cells={(log) => (
        <>
          <td>{log.inspection_date}</td>
          <td>{log.inspection_type || "—"}</td>
          <td>{log.area || "—"}</td>
          <td>{inspectionSummary(log.body ?? {}, i)}</td>
          <td>{authorName(log.author, meId, project.members, dictionary.issues.me)}</td>
          <td><Chip color={STATUS_COLOR[log.status]}>{log.status === "submitted" ? i.statusSubmitted : i.statusDraft}</Chip></td>
        </>
      )}
      dialog={(log, done) => <InspectionDialog log={log} project={project} meId={meId} canWrite={canWrite} onDone={done} />}
    />
  );
}
