// Pieces the RFI and submittal tabs share: the heading with export and create, the
// ball-in-court filter and the sortable column heads.
import { ShellButton } from "../../core/ui/shell/ShellButton";

export function RecordTabHead(props: {
  heading: string;
  exportText: string;
  emptyHint: string;
  canExport: boolean;
  onExport: () => void;
  newText: string;
  onNew?: () => void;
}) {
  return (
    <div className="rec-head">
      <h2>{props.heading}</h2>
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
