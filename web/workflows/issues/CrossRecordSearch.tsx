// One search over a project's issues, RFIs and submittals; a result opens its kind's tab.
import { useEffect, useMemo, useState, type CSSProperties } from "react";
import { ShellSelect, ShellInput } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import type { RfiRecord, SubmittalRecord } from "../record-sources";
import {
  issueStatusColor,
  normalizeIssueStatus,
  normalizeRfiStatus,
  normalizeSubmittalStatus,
  PRIORITY_FILTERS,
  rfiStatusColor,
  submittalStatusColor,
  textMatches,
} from "../status";
import type { Issue } from "./types";

export type RecordKind = "issue" | "rfi" | "submittal";
const KIND_CHIPS = ["all", "issue", "rfi", "submittal"] as const;

export interface SearchCandidate {
  kind: RecordKind;
  id: string;
  number: number;
  title: string;
  haystack: string;
  priority: string | null;
  status: string;
}

export function searchCandidates(records: {
  issues: readonly Issue[];
  rfis: readonly RfiRecord[];
  submittals: readonly SubmittalRecord[];
}): SearchCandidate[] {
  // "#12" is one word, so a search for "#12" finds issue 12.
  const join = (...parts: (string | number | null)[]) => parts.filter((p) => p !== null && p !== "").join(" ");
  return [
    ...records.issues.map((i) => ({
      kind: "issue" as const, id: i.id, number: i.number, title: i.title, priority: i.priority,
      status: normalizeIssueStatus(i.status), haystack: join(`#${i.number}`, i.title, i.description),
    })),
    ...records.rfis.map((r) => ({
      kind: "rfi" as const, id: r.id, number: r.number, title: r.subject, priority: r.priority,
      status: normalizeRfiStatus(r.status), haystack: join(`#${r.number}`, r.subject, r.question),
    })),
    ...records.submittals.map((s) => ({
      kind: "submittal" as const, id: s.id, number: s.number, title: s.title, priority: null,
      status: normalizeSubmittalStatus(s.status), haystack: join(`#${s.number}`, s.title, s.spec_section),
    })),
  ];
}

export function searchRecords(candidates: readonly SearchCandidate[], kind: string, priority: string, query: string) {
  return candidates.filter(
    (c) => (kind === "all" || c.kind === kind) && (priority === "all" || c.priority === priority) && textMatches(c.haystack, query),
  );
}

const STATUS_COLOR: Record<RecordKind, (status: string) => string> = {
  issue: issueStatusColor,
  rfi: rfiStatusColor,
  submittal: submittalStatusColor,
};

export interface CrossRecordSearchProps {
  projectId: string;
  records: { issues: readonly Issue[]; rfis: readonly RfiRecord[]; submittals: readonly SubmittalRecord[] };
  onNavigate: (kind: RecordKind, id: string) => void;
}

export function CrossRecordSearch({ projectId, records, onNavigate }: CrossRecordSearchProps) {
  const dictionary = useDictionary();
  const text = dictionary.globalSearch;
  const [query, setQuery] = useState("");
  const [kind, setKind] = useState<(typeof KIND_CHIPS)[number]>("all");
  const [priority, setPriority] = useState<(typeof PRIORITY_FILTERS)[number]>("all");
  const [touched, setTouched] = useState(false);
  useEffect(() => {
    setQuery("");
    setKind("all");
    setPriority("all");
    setTouched(false);
  }, [projectId]);

  const candidates = useMemo(() => searchCandidates(records), [records]);
  const results = searchRecords(candidates, kind, priority, query);
  const showing = touched || query.trim() !== "" || kind !== "all" || priority !== "all";
  const statusLabel = (c: SearchCandidate) =>
    (dictionary[c.kind === "issue" ? "issues" : c.kind].status as Record<string, string>)[c.status] ?? c.status;

  return (
    <section className="iss-search" aria-label={text.title}>
      <div className="iss-row">
        <ShellInput
          icon="search"
          type="search"
          aria-label={text.placeholder}
          placeholder={text.placeholder}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setTouched(true);
          }}
        />
        <div className="pj-chips" role="group">
          {KIND_CHIPS.map((chip) => (
            <button key={chip} type="button" className="pj-chip" aria-pressed={kind === chip} onClick={() => (setKind(chip), setTouched(true))}>
              {text.kind[chip]}
            </button>
          ))}
        </div>
        <ShellSelect
          label={text.priority.label}
          value={priority}
          onChange={(value) => (setPriority(value), setTouched(true))}
          options={PRIORITY_FILTERS.map((value) => ({ value, label: `${text.priority.label}: ${text.priority[value]}` }))}
        />
      </div>
      {!showing ? (
        <p className="iss-muted">{text.prompt}</p>
      ) : results.length === 0 ? (
        <p className="iss-muted">{text.empty}</p>
      ) : (
        <>
          <p className="iss-muted">{text.resultCount(candidates.length, results.length)}</p>
          <ul className="iss-results">
            {results.map((c) => (
              <li key={`${c.kind}:${c.id}`}>
                <button type="button" onClick={() => onNavigate(c.kind, c.id)}>
                  <span className="iss-kind">{text.kind[c.kind]}</span>
                  <span>#{c.number}</span>
                  <span>{c.title}</span>
                  <span className="dv-grow" />
                  <span className="iss-status" style={{ "--status-color": STATUS_COLOR[c.kind](c.status) } as CSSProperties}>
                    {statusLabel(c)}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
