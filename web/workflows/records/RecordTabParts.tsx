// Pieces the RFI and submittal screens share: the heading with export and create, the
// filter controls, the sortable column heads, and the number badge and chips in a colour.
import type { CSSProperties, ReactNode } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Spinner } from "../../core/ui/shell/Spinner";

export const statusColorVar = (color: string) => ({ "--status-color": color }) as CSSProperties;

export function RecordNumber({ number, color }: { number: number; color: string }) {
  return <span className="rec-num" style={statusColorVar(color)}>#{number}</span>;
}

export function Chip({ color, fill = false, children }: { color?: string; fill?: boolean; children: ReactNode }) {
  return (
    <span className={fill ? "rec-chip rec-chip--fill" : "rec-chip"} style={color ? statusColorVar(color) : undefined}>
      {children}
    </span>
  );
}

export function SearchFilter(props: { label: string; placeholder: string; value: string; onChange: (value: string) => void }) {
  return (
    <input type="search" aria-label={props.label} placeholder={props.placeholder} value={props.value} onChange={(e) => props.onChange(e.target.value)} />
  );
}

/** "all" or one of the options. */
export function ChoiceFilter<V extends string>(props: {
  label: string;
  value: string;
  all: string;
  options: readonly V[];
  labels: Readonly<Record<V, string>>;
  onChange: (value: string) => void;
}) {
  return (
    <label>
      {props.label}
      <select value={props.value} onChange={(e) => props.onChange(e.target.value)}>
        <option value="all">{props.all}</option>
        {props.options.map((option) => <option key={option} value={option}>{props.labels[option]}</option>)}
      </select>
    </label>
  );
}

export function CheckFilter(props: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label>
      <input type="checkbox" checked={props.checked} onChange={(e) => props.onChange(e.target.checked)} />
      {props.label}
    </label>
  );
}

export function RecordTabHead(props: {
  /** Null while the list loads: no count is known yet. */
  heading: string | null;
  exportText: string;
  emptyHint: string;
  canExport: boolean;
  onExport: () => void;
  newText: string;
  onNew?: () => void;
}) {
  return (
    <div className="rec-head">
      {props.heading === null ? (
        <h2 aria-busy="true">
          <Spinner />
        </h2>
      ) : (
        <h2>{props.heading}</h2>
      )}
      <span className="rec-actions">
        <ShellButton size="sm" disabled={!props.canExport} title={props.canExport ? undefined : props.emptyHint} onClick={props.onExport}>
          {props.exportText}
        </ShellButton>
        {props.onNew && <ShellButton size="sm" variant="primary" icon="plus" onClick={props.onNew}>{props.newText}</ShellButton>}
      </span>
    </div>
  );
}

export function BallFilter(props: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  texts: { all: string; mine: string; unassigned: string };
  members: readonly { id: string; name: string; status: string }[];
}) {
  return (
    <label>
      {props.label}
      <select value={props.value} onChange={(e) => props.onChange(e.target.value)}>
        <option value="all">{props.texts.all}</option>
        <option value="mine">{props.texts.mine}</option>
        <option value="unassigned">{props.texts.unassigned}</option>
        {props.members.filter((m) => m.status === "active").map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
      </select>
    </label>
  );
}

export interface ColumnSort<K extends string> {
  readonly key: K;
  readonly direction: 1 | -1;
}

/** A click on the active column flips it; a new column starts ascending. */
export function nextSort<K extends string>(current: ColumnSort<K>, key: K): ColumnSort<K> {
  return current.key === key ? { key, direction: current.direction === 1 ? -1 : 1 } : { key, direction: 1 };
}

export function SortableHead<C extends string, K extends C>(props: {
  columns: readonly C[];
  labels: Readonly<Record<C, string>>;
  sortable: readonly K[];
  sort: ColumnSort<K>;
  onSort: (sort: ColumnSort<K>) => void;
}) {
  return (
    <thead>
      <tr>
        {props.columns.map((column) => {
          const key = props.sortable.find((k) => k === column);
          const sorted = key !== undefined && props.sort.key === key;
          return (
            <th key={column} aria-sort={sorted ? (props.sort.direction === 1 ? "ascending" : "descending") : undefined}>
              {key !== undefined ? (
                <button type="button" onClick={() => props.onSort(nextSort(props.sort, key))}>{props.labels[column]}</button>
              ) : (
                props.labels[column]
              )}
            </th>
          );
        })}
      </tr>
    </thead>
  );
}
