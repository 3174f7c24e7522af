// The tab scaffold of a record family: loads the list (and again after a change), opens a
// focus record once it is there, holds the filter and sort, and shows the heading with export
// and create, the filters bar with its clear button, the sortable table or the empty text,
// the create dialog and the detail drawer. Each family brings its filters, cells and screens.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { errorText } from "../status";
import { RecordTabHead, SortableHead, type ColumnSort } from "./RecordTabParts";
import "./records.css";

export interface RecordTabTexts {
  readonly count: (n: number) => string;
  readonly new: string;
  readonly emptyAll: string;
  readonly emptyFiltered: string;
  readonly loadError: string;
  readonly exportCsv: string;
  readonly exportEmptyHint: string;
  readonly filter: { readonly clear: string; readonly resultCount: (shown: number, total: number) => string };
}

export interface RecordTabProps<T extends { id: string }, F, C extends string, K extends C> {
  text: RecordTabTexts;
  /** The family's list; a new function (another project) starts over. */
  load: () => Promise<T[]>;
  focusId?: string | null;
  canCreate: boolean;
  noFilter: F;
  isFilterActive: (filter: F) => boolean;
  /** The filtered rows in the chosen order. */
  apply: (rows: readonly T[], filter: F, sort: ColumnSort<K>) => T[];
  filters: (filter: F, set: (fields: Partial<F>) => void) => ReactNode;
  columns: readonly C[];
  columnLabels: Readonly<Record<C, string>>;
  sortKeys: readonly K[];
  cells: (row: T) => ReactNode;
  onExport: (shown: readonly T[]) => void;
  create: (done: (row: T) => void, cancel: () => void) => ReactNode;
  detail: (row: T, close: () => void, reload: () => Promise<void>) => ReactNode;
}

export function RecordTab<T extends { id: string }, F, C extends string, K extends C>(props: RecordTabProps<T, F, C, K>) {
  const { text, load, focusId } = props;
  const [rows, setRows] = useState<T[] | null>(null);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<F>(props.noFilter);
  const [sort, setSort] = useState<ColumnSort<K>>({ key: props.sortKeys[0]!, direction: 1 });
  const [openId, setOpenId] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const handledFocus = useRef<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setRows(await load());
      setError("");
    } catch (failure) {
      setError(errorText(failure) || text.loadError);
    }
  }, [load, text.loadError]);
  useEffect(() => {
    setRows(null);
    void reload();
  }, [reload]);

  useEffect(() => {
    if (!rows || !focusId || handledFocus.current === focusId) return;
    handledFocus.current = focusId;
    if (rows.some((row) => row.id === focusId)) setOpenId(focusId);
  }, [rows, focusId]);

  const all = rows ?? [];
  const { apply } = props;
  const shown = useMemo(() => apply(all, filter, sort), [apply, all, filter, sort]);
  const active = props.isFilterActive(filter);
  const open = all.find((row) => row.id === openId) ?? null;
  const set = (fields: Partial<F>) => setFilter({ ...filter, ...fields });

  return (
    <div className="rec-tab">
      <RecordTabHead
        heading={rows === null ? null : active ? text.filter.resultCount(shown.length, all.length) : text.count(all.length)}
        exportText={text.exportCsv}
        emptyHint={text.exportEmptyHint}
        canExport={shown.length > 0}
        onExport={() => props.onExport(shown)}
        newText={text.new}
        onNew={props.canCreate ? () => setCreating(true) : undefined}
      />
      {error && <p className="rec-error" role="alert">{error}</p>}
      <div className="rec-filters">
        {props.filters(filter, set)}
        {active && <ShellButton size="sm" variant="ghost" onClick={() => setFilter(props.noFilter)}>{text.filter.clear}</ShellButton>}
      </div>
      {rows && shown.length === 0 ? (
        <p className="rec-muted">{active ? text.emptyFiltered : text.emptyAll}</p>
      ) : (
        <table className="rec-table">
          <SortableHead columns={props.columns} labels={props.columnLabels} sortable={props.sortKeys} sort={sort} onSort={setSort} />
          <tbody>
            {shown.map((row) => (
              <tr key={row.id} tabIndex={0} onClick={() => setOpenId(row.id)} onKeyDown={(e) => e.key === "Enter" && setOpenId(row.id)}>
                {props.cells(row)}
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {creating &&
        props.create(
          (row) => {
            setCreating(false);
            void reload().then(() => setOpenId(row.id));
          },
          () => setCreating(false),
        )}
      {open && props.detail(open, () => setOpenId(null), reload)}
    </div>
  );
}
