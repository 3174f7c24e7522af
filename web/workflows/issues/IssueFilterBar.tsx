// The issues tab's filter bar and priority chips.
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { ISSUE_STATUSES, PRIORITY_FILTERS } from "../status";
import { isFilterActive, NO_FILTER, type IssueFilter } from "./filters";
import type { IssueStamp } from "./types";
import { activeMembers, type IssueMember } from "./people";

export interface IssueFilterBarProps {
  filter: IssueFilter;
  onChange: (filter: IssueFilter) => void;
  members: readonly IssueMember[];
  stamps: readonly IssueStamp[];
}

export function IssueFilterBar({ filter, onChange, members, stamps }: IssueFilterBarProps) {
  const text = useDictionary().issues;
  const filterText = text.refine.filter;
  const active = isFilterActive(filter);
  const set = <K extends keyof IssueFilter>(key: K, value: IssueFilter[K]) => onChange({ ...filter, [key]: value });
  return (
    <div className="iss-filters" role="group" aria-label={filterText.status}>
      <ShellSelect
        label={filterText.status}
        value={filter.status}
        onChange={(value) => set("status", value)}
        options={["all", ...ISSUE_STATUSES].map((value) => ({
          value,
          label: `${filterText.status}: ${value === "all" ? filterText.all : text.status[value as keyof typeof text.status]}`,
        }))}
      />
      <ShellSelect
        label={filterText.assignee}
        value={filter.assignee}
        onChange={(value) => set("assignee", value)}
        options={[
          { value: "all", label: `${filterText.assignee}: ${filterText.all}` },
          { value: "unassigned", label: filterText.unassigned },
          ...activeMembers(members).map((m) => ({ value: m.id, label: m.name })),
        ]}
      />
      {stamps.length > 0 && (
        <ShellSelect
          label={filterText.stamp}
          value={filter.stamp}
          onChange={(value) => set("stamp", value)}
          options={[
            { value: "all", label: `${filterText.stamp}: ${filterText.all}` },
            { value: "none", label: filterText.stampNone },
            ...stamps.map((s) => ({ value: s.id, label: `${s.code} · ${s.label}` })),
          ]}
        />
      )}
      <label>
        <input type="checkbox" checked={filter.hasDue} onChange={(e) => set("hasDue", e.target.checked)} />
        {filterText.hasDue}
      </label>
      <label>
        <input type="checkbox" checked={filter.overdue} onChange={(e) => set("overdue", e.target.checked)} />
        {filterText.overdue}
      </label>
      <ShellInput
        icon="search"
        type="search"
        aria-label={filterText.search}
        placeholder={filterText.searchPlaceholder}
        value={filter.query}
        onChange={(e) => set("query", e.target.value)}
      />
      {active && (
        <ShellButton size="sm" variant="ghost" onClick={() => onChange(NO_FILTER)}>
          {filterText.clear}
        </ShellButton>
      )}
      <div className="pj-chips" role="group" aria-label={text.priorityFilter.label}>
        {PRIORITY_FILTERS.map((value) => (
          <button
            key={value}
            type="button"
            className="pj-chip"
            aria-pressed={filter.priority === value}
            data-emphasis={value === "high" || value === "urgent" || undefined}
            onClick={() => set("priority", value)}
          >
            {value === "all" ? text.priorityFilter.all : text.priority[value]}
          </button>
        ))}
      </div>
    </div>
  );
}
