// One inspection log: date, type, area, the checklist, the defects and the overall note. A
// survey log keeps its entries and set key, and its type cannot change.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import type { ProjectView } from "../../projects/service";
import type { Dictionary } from "../../text/dictionary";
import { useDictionary } from "../../text/lang";
import { FormDialog, readOnlyBarText } from "./FormDialog";
import { downloadInspectionPdf } from "./formPdf";
import { RowsEditor } from "./RowsEditor";
import { authorName, newFormDate, printedAuthorName, readOnlyReason } from "./rules";
import { createInspectionLog, deleteInspectionLog, submitInspectionLog, updateInspectionLog } from "./service";
import { isSurveyBody, type CheckItem, type CheckResult, type DefectRow, type InspectionBody, type InspectionLog } from "./types";

export interface InspectionDialogProps {
  log: InspectionLog | null;
  project: ProjectView;
  meId: string;
  canWrite: boolean;
  onDone: (changed: boolean) => void;
}

const RESULTS: readonly CheckResult[] = ["unchecked", "pass", "fail", "na"];

/** The body as stored, with the nine default items when it has no checklist yet. */
export function initialInspectionBody(body: InspectionBody | undefined, text: Dictionary["inspection"]): InspectionBody {
  return {
    ...body,
    items: body?.items ?? text.defaultItems.map((d) => ({ category: d.category, item: d.item, result: "unchecked", note: "" })),
    defects: body?.defects ?? [],
    overall: body?.overall ?? "",
  };
}

/** The eight types, with "" first for an empty type and the current one first when it is not one of them. */
export function inspectionTypeChoices(current: string, types: readonly string[]): string[] {
  if (current === "") return ["", ...types];
  return types.includes(current) ? [...types] : [current, ...types];
}

export function InspectionDialog({ log, project, meId, canWrite, onDone }: InspectionDialogProps) {
  const dictionary = useDictionary();
  const i = dictionary.inspection;
  const survey = isSurveyBody(log?.body);
  const [date, setDate] = useState(log?.inspection_date ?? newFormDate());
  const [type, setType] = useState(log?.inspection_type ?? (survey ? "" : i.typeOpts[0]));
  const [area, setArea] = useState(log?.area ?? "");
  const [body, setBody] = useState<InspectionBody>(() => initialInspectionBody(log?.body, i));

  const reason = readOnlyReason(log, canWrite, meId);
  const author = log ? authorName(log.author, meId, project.members, dictionary.issues.me) : "";
  const bar = readOnlyBarText(
    reason === "submitted" ? i.submittedLock : reason === "other" ? i.readonlyOther : reason === "noWrite" ? i.noWrite : null,
    author ? i.by(author) : null,
  );
  const resultLabel: Record<CheckResult, string> = { unchecked: i.resultUnchecked, pass: i.resultPass, fail: i.resultFail, na: i.resultNa };

  const save = async (createdId: string | null): Promise<string> => {
    const fields = { inspection_date: date, inspection_type: type || null, area: area.trim() || null, body };
    const id = log?.id ?? createdId;
    if (id) {
      await updateInspectionLog(supabase, id, fields);
      return id;
    }
    return (await createInspectionLog(supabase, project.id, fields)).id;
  };

  const c = dictionary.confirm;
  return (
    <FormDialog
      texts={{
        title: i.title,
        save: i.save,
        submit: i.submit,
        delete: i.delete,
        pdf: i.pdf,
        submitConfirmTitle: c.submitTitle,
        submitConfirm: i.submitConfirm,
        submitConfirmYes: c.submitYes,
        deleteConfirmTitle: c.deleteTitle,
        deleteConfirm: i.deleteConfirm,
        deleteConfirmYes: c.deleteYes,
      }}
      readOnlyBar={bar}
      stored={log !== null}
      save={save}
      submit={(id) => submitInspectionLog(supabase, id)}
      remove={() => deleteInspectionLog(supabase, log!.id)}
      pdf={() =>
        downloadInspectionPdf(dictionary, {
          date,
          inspectionType: type,
          area,
          authorName: printedAuthorName(log?.author ?? null, project.members),
          statusLabel: log?.status === "submitted" ? i.statusSubmitted : i.statusDraft,
          items: body.items ?? [],
          defects: body.defects ?? [],
          overall: body.overall ?? "",
        })
      }
      onDone={onDone}
    >
      <div className="nv-form__grid">
        <label>{i.date}<input type="date" required value={date} onChange={(e) => setDate(e.target.value)} /></label>
        <label>{i.type}
          <select value={type} disabled={survey} onChange={(e) => setType(e.target.value)}>
            {inspectionTypeChoices(type, i.typeOpts).map((o) => <option key={o} value={o}>{o || "—"}</option>)}
          </select>
        </label>
        <label>{i.area}<input value={area} placeholder={i.areaPh} onChange={(e) => setArea(e.target.value)} /></label>
      </div>
      <RowsEditor<CheckItem>
        legend={i.checklist}
        rows={body.items ?? []}
        fields={[
          { key: "category", label: i.category },
          { key: "item", label: i.item },
          {
            key: "result",
            label: i.result,
            render: (row, set) => (
              <select aria-label={i.result} value={row.result} onChange={(e) => set(e.target.value as CheckResult)}>
                {RESULTS.map((r) => <option key={r} value={r}>{resultLabel[r]}</option>)}
              </select>
            ),
          },
          { key: "note", label: i.note },
        ]}
        blank={() => ({ category: "", item: "", result: "unchecked", note: "" })}
        addLabel={i.addItem}
        removeLabel={i.delete}
        readOnly={reason !== null}
        onChange={(items) => setBody((b) => ({ ...b, items }))}
      />
      <RowsEditor<DefectRow>
        legend={i.defects}
        rows={body.defects ?? []}
        fields={[{ key: "location", label: i.location }, { key: "detail", label: i.detail }, { key: "action", label: i.action }]}
        blank={() => ({ location: "", detail: "", action: "" })}
        addLabel={i.addRow}
        removeLabel={i.delete}
        readOnly={reason !== null}
        onChange={(defects) => setBody((b) => ({ ...b, defects }))}
      />
      <label>{i.overall}<textarea rows={3} value={body.overall ?? ""} onChange={(e) => setBody((b) => ({ ...b, overall: e.target.value }))} /></label>
    </FormDialog>
  );
}
