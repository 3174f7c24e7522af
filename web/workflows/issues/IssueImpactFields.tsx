// The impact fields of an issue, each saved when the user leaves it with a changed value.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { Field } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { errorText, formatDaysDelta, formatGroupedInteger, parseLooseNumber } from "../status";
import { formatMeasurements, parseMeasurements, rootCauseValue, scheduleImpactValue, trimmedOrNull } from "./impact-fields";
import { updateIssue } from "./service";
import type { Issue, IssuePatch } from "./types";

type FieldKey = "root_cause" | "survey_kind" | "member" | "measurements" | "cost_impact" | "schedule_impact_days";

const PARSE: Record<FieldKey, (text: string) => IssuePatch[FieldKey]> = {
  root_cause: rootCauseValue,
  survey_kind: trimmedOrNull,
  member: trimmedOrNull,
  measurements: parseMeasurements,
  cost_impact: parseLooseNumber,
  schedule_impact_days: scheduleImpactValue,
};

function shown(issue: Issue, key: FieldKey): string {
  if (key === "measurements") return formatMeasurements(issue.measurements);
  const value = issue[key];
  return value === null || value === undefined ? "" : String(value);
}

export interface IssueImpactFieldsProps {
  issue: Issue;
  canEdit: boolean;
  onSaved: () => void | Promise<void>;
  onError: (message: string) => void;
}

export function IssueImpactFields({ issue, canEdit, onSaved, onError }: IssueImpactFieldsProps) {
  const text = useDictionary().issues.refine.fields;
  const keys: [FieldKey, string, string][] = [
    ["root_cause", text.rootCause, text.rootCausePlaceholder],
    ["survey_kind", text.surveyKind, text.surveyKindPlaceholder],
    ["member", text.member, text.memberPlaceholder],
    ["measurements", text.measurements, text.measurementsPlaceholder],
    ["cost_impact", `${text.cost} (${text.costUnit})`, text.costPlaceholder],
    ["schedule_impact_days", `${text.schedule} (${text.scheduleUnit})`, text.schedulePlaceholder],
  ];
  const fromIssue = () => Object.fromEntries(keys.map(([key]) => [key, shown(issue, key)])) as Record<FieldKey, string>;
  const [drafts, setDrafts] = useState(fromIssue);
  useEffect(() => setDrafts(fromIssue()), [issue]); // eslint-disable-line react-hooks/exhaustive-deps -- reset to each loaded row

  const leave = async (key: FieldKey) => {
    const value = PARSE[key](drafts[key]);
    if (JSON.stringify(value ?? null) === JSON.stringify(issue[key] ?? null)) return;
    try {
      await updateIssue(supabase, issue.id, { [key]: value });
      await onSaved();
    } catch (failure) {
      onError(errorText(failure));
    }
  };

  if (!canEdit) {
    const orDash = (value: string) => value || "—";
    return (
      <section className="iss-section">
        <h3>{text.section}</h3>
        <p>
          {text.rootCause}: {orDash(issue.root_cause ?? "")}
        </p>
        <p>
          {text.cost}: {issue.cost_impact === null ? "—" : `${formatGroupedInteger(issue.cost_impact)} ${text.costUnit}`}
        </p>
        <p>
          {text.schedule}:{" "}
          {issue.schedule_impact_days === null ? "—" : `${formatDaysDelta(issue.schedule_impact_days)} ${text.scheduleUnit}`}
        </p>
      </section>
    );
  }
  return (
    <section className="iss-section">
      <h3>{text.section}</h3>
      {keys.map(([key, label, placeholder]) => (
        <Field key={key} label={label} hint={key === "measurements" ? text.measurementsHint : undefined}>
          <div className="sh-input">
            <input
              aria-label={label}
              placeholder={placeholder}
              inputMode={key === "cost_impact" || key === "schedule_impact_days" ? "numeric" : undefined}
              value={drafts[key]}
              onChange={(event) => setDrafts((d) => ({ ...d, [key]: event.target.value }))}
              onBlur={() => void leave(key)}
            />
          </div>
        </Field>
      ))}
    </section>
  );
}
