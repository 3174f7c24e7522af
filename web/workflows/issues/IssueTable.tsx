// The issues tab's table; at 720 px and below its rows stack as labelled cards.
import { forwardRef } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellSelect } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { nextIssueSort, type IssueSortKey } from "../status";
import { IssueNumberBadge, IssueStatusChip, PriorityChip, StampTag } from "./chips";
import { TAB_SORT_KEYS, type IssueSort } from "./filters";
import type { Issue, IssueStamp } from "./types";

export interface IssueTableProps {
  issues: readonly Issue[];
  sort: IssueSort;
  onSort: (sort: IssueSort) => void;
  highlightId: string | null;
  stamps: ReadonlyMap<string, IssueStamp>;
  photoCount: (issue: Issue) => number;
  sheetLabel: (issue: Issue) => string;
  assigneeName: (issue: Issue) => string;
  onOpen: (issue: Issue) => void;
}

export const IssueTable = forwardRef<HTMLTableRowElement, IssueTableProps>(function IssueTable(props, highlightRef) {
  const text = useDictionary().issues;
  const { sort, onSort } = props;
  const columns = text.columns;
  const header = (key: IssueSortKey | null, label: string) => {
    if (!key) return <th scope="col">{label}</th>;
    const active = sort.key === key;
    return (
      <th scope="col" aria-sort={active ? (sort.direction === "asc" ? "ascending" : "descending") : "none"}>
        <button type="button" onClick={() => onSort(nextIssueSort(sort, key))}>
          {label}
          {active ? (sort.direction === "asc" ? " ▲" : " ▼") : ""}
        </button>
      </th>
    );
  };
  return (
    <>
      <div className="iss-sortbar">
        <ShellSelect<IssueSortKey>
          label={text.refine.sort.label}
          value={sort.key}
          onChange={(key) => onSort({ key, direction: "asc" })}
          options={TAB_SORT_KEYS.map((key) => ({ value: key, label: text.refine.sort[key] }))}
        />
        <ShellButton size="sm" onClick={() => onSort({ ...sort, direction: sort.direction === "asc" ? "desc" : "asc" })}>
          {sort.direction === "asc" ? text.refine.sort.asc : text.refine.sort.desc}
        </ShellButton>
      </div>
      <table className="iss-table">
        <thead>
          <tr>
            {header("number", columns.number)}
            {header(null, columns.sheet)}
            {header(null, columns.title)}
            {header(null, columns.stamp)}
            {header("status", columns.status)}
            {header("priority", columns.priority)}
            {header(null, columns.assignee)}
            {header("due", columns.due)}
            {header("created", columns.created)}
          </tr>
        </thead>
        <tbody>
          {props.issues.map((issue) => {
            const photos = props.photoCount(issue);
            const highlighted = issue.id === props.highlightId;
            return (
              <tr
                key={issue.id}
                ref={highlighted ? highlightRef : undefined}
                data-highlight={highlighted || undefined}
                data-issue-id={issue.id}
                tabIndex={0}
                onClick={() => props.onOpen(issue)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    props.onOpen(issue);
                  }
                }}
              >
                <td data-label={columns.number}>
                  <IssueNumberBadge number={issue.number} status={issue.status} />
                </td>
                <td data-label={columns.sheet}>{props.sheetLabel(issue)}</td>
                <td data-label={columns.title}>
                  {issue.title}
                  {photos > 0 && <span className="iss-photo">{text.photoCount(photos)}</span>}
                </td>
                <td data-label={columns.stamp}>
                  <StampTag stamp={issue.stamp_id ? props.stamps.get(issue.stamp_id) : undefined} />
                </td>
                <td data-label={columns.status}>
                  <IssueStatusChip status={issue.status} round={issue.recheck_round} />
                </td>
                <td data-label={columns.priority}>
                  <PriorityChip priority={issue.priority} />
                </td>
                <td data-label={columns.assignee}>{props.assigneeName(issue)}</td>
                <td data-label={columns.due}>{issue.due_date || "—"}</td>
                <td data-label={columns.created}>{issue.created_at ? issue.created_at.slice(0, 10) : "—"}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </>
  );
});
