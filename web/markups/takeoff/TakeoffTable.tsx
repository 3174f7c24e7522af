import { useEffect, useMemo, useRef, useState } from "react";
import { useDictionary, useLang } from "../../text/lang";
import type { Calibration } from "../calibration";
import { formatKrw, formatTwoDecimals } from "../format";
import type { Markup, MarkupStatus, Point } from "../markup";
import type { ReviewStatus } from "../reviewStatus";
import { buildTakeoffRow, markupCenter, type TakeoffRow } from "../takeoff";
import { downloadTakeoffCsv, exportTakeoffCsv, takeoffCsvLabels } from "./csv";
import { takeoffListItems } from "./listItems";
import {
  NO_FILTERS,
  editTargets,
  filterTakeoffRows,
  nextSort,
  parseUnitPrice,
  scopedMarkups,
  sortTakeoffRows,
  type TakeoffScope,
  type TakeoffSort,
  type TakeoffSortKey,
} from "./listRows";
import { takeoffTotals } from "./subtotal";
import { TakeoffDataLine, TakeoffGroupLine, TakeoffSubtotalLine, type LineContext } from "./TakeoffLine";
import { TakeoffFilterBar } from "./TakeoffToolbar";
import { useVisibleRange } from "./useVisibleRange";
import styles from "./takeoff.module.css";

export type AreaUnit = "sqm" | "pyeong";

export interface TakeoffTableProps {
  annotations: readonly Markup[];
  calibrationFor: (markup: Markup) => Calibration | null | undefined;
  selectedIds: ReadonlySet<string>;
  onSelect: (ids: string[]) => void;
  onCenter: (point: Point) => void;
  onHover: (id: string | null) => void;
  onRename: (id: string, label: string) => void;
  onStatusChange: (id: string, status: MarkupStatus) => void;
  onReviewStatusChange?: (ids: string[], status: ReviewStatus) => void;
  onSubjectChange?: (ids: string[], subject: string) => void;
  onUnitPriceChange?: (ids: string[], price: number | null) => void;
  onLayerChange?: (ids: string[], layer: string) => void;
  onColorChange?: (ids: string[], color: string) => void;
  mode?: "takeoff" | "review";
  onModeChange?: (mode: "takeoff" | "review") => void;
  dock: "bottom" | "right";
  onDockChange?: (dock: "bottom" | "right") => void;
  areaUnit?: AreaUnit;
  onAreaUnitChange?: (unit: AreaUnit) => void;
  onClose?: () => void;
  currentPageIndex: number | null;
  currentFileId: string | null;
  scope: TakeoffScope;
  onScopeChange?: (scope: TakeoffScope) => void;
  currentUserId?: string | null;
  myRole?: string | null;
  onPublish?: (ids: string[], publish: boolean) => void;
  onDelete?: (ids: string[]) => void;
  authorNames: Readonly<Record<string, string>>;
}

export const TAKEOFF_LINE_HEIGHT = 30;

type Column = { key: string; label: string; sort?: TakeoffSortKey };

export function TakeoffTable(props: TakeoffTableProps) {
  const { lang } = useLang();
  const dictionary = useDictionary();
  const list = dictionary.markupsList;
  const review = props.mode === "review";
  const serverMode = props.onPublish !== undefined;
  const canPublish = serverMode && (props.myRole === "owner" || props.myRole === "editor");
  const currentUserId = props.currentUserId ?? null;

  const [ownAreaUnit, setOwnAreaUnit] = useState<AreaUnit>("sqm");
  const areaUnit = props.areaUnit ?? ownAreaUnit;
  const unitLabel = areaUnit === "pyeong" ? dictionary.units.pyeong : dictionary.units.sqm;
  const [filters, setFilters] = useState(NO_FILTERS);
  const [sort, setSort] = useState<TakeoffSort>({ key: "index", direction: 1 });
  const [grouped, setGrouped] = useState(true);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());

  const { annotations, calibrationFor, scope, currentPageIndex, currentFileId } = props;
  const scoped = useMemo(
    () => scopedMarkups(annotations, scope, currentPageIndex, currentFileId),
    [annotations, scope, currentPageIndex, currentFileId],
  );
  const allRows = useMemo(
    () => scoped.map((markup, i) => buildTakeoffRow(markup, i + 1, calibrationFor(markup), areaUnit, dictionary.markupLabels, dictionary.reviewStatus)),
    [scoped, calibrationFor, areaUnit, dictionary],
  );
  const markupById = useMemo(() => new Map(scoped.map((m) => [m.id, m])), [scoped]);
  const shown = useMemo(
    () => sortTakeoffRows(filterTakeoffRows(allRows, filters, serverMode, currentUserId), sort),
    [allRows, filters, serverMode, currentUserId, sort],
  );
  const items = useMemo(() => takeoffListItems(shown, grouped, collapsed), [shown, grouped, collapsed]);
  const totals = useMemo(() => takeoffTotals(shown, unitLabel), [shown, unitLabel]);
  const layers = useMemo(() => [...new Set(allRows.map((r) => r.layer))], [allRows]);
  const authors = useMemo(() => [...new Set(allRows.flatMap((r) => (r.author ? [r.author] : [])))], [allRows]);
  const subjects = useMemo(() => [...new Set(shown.map((r) => r.subject))], [shown]);

  const scroller = useRef<HTMLDivElement>(null);
  const { start, end } = useVisibleRange(scroller, items.length, TAKEOFF_LINE_HEIGHT);

  // Bring the selected row into view when the selection changes, wherever it came from.
  const selectedIds = props.selectedIds;
  useEffect(() => {
    const node = scroller.current;
    const at = items.findIndex((item) => item.type === "row" && selectedIds.has(item.row.id));
    if (!node || at < 0) return;
    const top = at * TAKEOFF_LINE_HEIGHT;
    const view = node.clientHeight;
    if (top < node.scrollTop || top + TAKEOFF_LINE_HEIGHT > node.scrollTop + view) node.scrollTop = Math.max(0, top - view / 2);
    // Only a new selection moves the list; re-sorting or filtering leaves the scroll alone.
  }, [selectedIds]); // eslint-disable-line react-hooks/exhaustive-deps

  const targets = (row: TakeoffRow) => editTargets(row.id, selectedIds);
  const bulkTargets = () => (selectedIds.size > 0 ? [...selectedIds] : shown.map((r) => r.id));
  const ctx: LineContext = {
    list,
    reviewNames: dictionary.reviewStatus,
    unitLabel,
    review,
    serverMode,
    canPublish,
    currentUserId,
    myRole: props.myRole ?? null,
    authorNames: props.authorNames,
    columnCount: 0,
    selectedIds,
    onRowClick: (row, additive) => {
      if (additive) {
        const next = new Set(selectedIds);
        if (!next.delete(row.id)) next.add(row.id);
        props.onSelect([...next]);
        return;
      }
      props.onSelect([row.id]);
      const markup = markupById.get(row.id);
      const center = markup && markupCenter(markup);
      if (center) props.onCenter(center);
    },
    onHover: props.onHover,
    onRename: props.onRename,
    onStatusChange: props.onStatusChange,
    onReviewStatusChange: props.onReviewStatusChange,
    onSubjectEdit: props.onSubjectChange && ((row, subject) => props.onSubjectChange!(targets(row), subject)),
    onLayerEdit: props.onLayerChange && ((row, layer) => props.onLayerChange!(targets(row), layer)),
    onUnitPriceEdit:
      props.onUnitPriceChange &&
      ((row, text) => {
        const parsed = parseUnitPrice(text);
        if (parsed) props.onUnitPriceChange!(targets(row), parsed.price);
      }),
    onColorEdit: props.onColorChange && ((row, color) => props.onColorChange!(targets(row), color)),
    onPublish: props.onPublish,
    onDelete: props.onDelete,
  };

  const columns: Column[] = [
    { key: "index", label: list.columns.index, sort: "index" },
    { key: "subject", label: list.columns.subject, sort: "subject" },
    { key: "kind", label: list.columns.kind, sort: "kind" },
    { key: "layer", label: list.columns.layer, sort: "layer" },
    { key: "page", label: list.columns.page, sort: "page" },
    { key: "content", label: list.columns.content, sort: "content" },
    ...(review
      ? []
      : [
          { key: "measure", label: list.columns.measure, sort: "measure" as const },
          { key: "unit", label: list.columns.unit, sort: "unit" as const },
          { key: "unitPrice", label: list.columns.unitPrice },
          { key: "amount", label: list.columns.amount, sort: "amount" as const },
        ]),
    { key: "source", label: list.columns.source, sort: "source" },
    { key: "status", label: list.columns.status, sort: "status" },
    { key: "review", label: list.columns.review, sort: "review" },
    { key: "color", label: list.columns.color },
    ...(serverMode ? [{ key: "author", label: list.columns.author }, { key: "actions", label: list.columns.actions }] : []),
  ];
  ctx.columnCount = columns.length;

  const changeAreaUnit = (unit: AreaUnit) => {
    setOwnAreaUnit(unit);
    props.onAreaUnitChange?.(unit);
  };
  const allCollapsed = subjects.length > 0 && subjects.every((s) => collapsed.has(s));
  const exportCsv = () => downloadTakeoffCsv(exportTakeoffCsv(shown, totals, takeoffCsvLabels(lang), grouped));

  return (
    <section className={props.dock === "right" ? `${styles.table} ${styles.right}` : styles.table} aria-label={list.title}>
      <header className={styles.header}>
        <h2 className={styles.title}>
          {list.title} <span className={styles.count}>{list.filter.shown(shown.length, allRows.length)}</span>
        </h2>
        {props.onScopeChange && (
          <span role="group" className={styles.segmented}>
            <button type="button" aria-pressed={props.scope === "current"} onClick={() => props.onScopeChange!("current")}>
              {list.currentSheet}
            </button>
            <button type="button" aria-pressed={props.scope === "all"} onClick={() => props.onScopeChange!("all")}>
              {list.scopeAll}
            </button>
          </span>
        )}
        {props.onModeChange && props.dock !== "right" && (
          <button type="button" onClick={() => props.onModeChange!(review ? "takeoff" : "review")}>
            {review ? list.takeoff : list.review.column}
          </button>
        )}
        {props.onDockChange && (
          <button type="button" onClick={() => props.onDockChange!(props.dock === "right" ? "bottom" : "right")}>
            {props.dock === "right" ? list.dockBottom : list.dockRight}
          </button>
        )}
        <button type="button" aria-pressed={grouped} onClick={() => setGrouped(!grouped)}>
          {list.group}
        </button>
        {grouped && (
          <button type="button" className={styles.chip} onClick={() => setCollapsed(allCollapsed ? new Set() : new Set(subjects))}>
            {allCollapsed ? list.grouping.expandAll : list.grouping.collapseAll}
          </button>
        )}
        <span role="group" className={styles.segmented}>
          <button type="button" aria-pressed={areaUnit === "sqm"} onClick={() => changeAreaUnit("sqm")}>
            {dictionary.units.sqm}
          </button>
          <button type="button" aria-pressed={areaUnit === "pyeong"} onClick={() => changeAreaUnit("pyeong")}>
            {dictionary.units.pyeong}
          </button>
        </span>
        {props.onReviewStatusChange && (
          <>
            <button type="button" onClick={() => props.onReviewStatusChange!(bulkTargets(), "approved")}>
              {list.review.bulkApprove}
            </button>
            <button type="button" onClick={() => props.onReviewStatusChange!(bulkTargets(), "rejected")}>
              {list.review.bulkReject}
            </button>
          </>
        )}
        {canPublish && (
          <>
            <button type="button" onClick={() => props.onPublish!(bulkTargets(), true)}>
              {list.visibility.publishSel}
            </button>
            <button type="button" onClick={() => props.onPublish!(bulkTargets(), false)}>
              {list.visibility.unpublishSel}
            </button>
          </>
        )}
        <button type="button" disabled={shown.length === 0} onClick={exportCsv}>
          {list.csv}
        </button>
        {props.onClose && (
          <button type="button" aria-label={list.close} title={list.close} onClick={props.onClose}>
            ▾
          </button>
        )}
      </header>
      <TakeoffFilterBar
        list={list}
        labels={dictionary.markupLabels}
        reviewNames={dictionary.reviewStatus}
        filters={filters}
        onFilters={setFilters}
        layers={layers}
        authors={authors}
        serverMode={serverMode}
        currentUserId={currentUserId}
        authorNames={props.authorNames}
      />
      <div ref={scroller} className={styles.body}>
        {allRows.length === 0 || shown.length === 0 ? (
          <p className={styles.empty}>{allRows.length === 0 ? list.empty : list.emptyFiltered}</p>
        ) : (
          <table className={styles.grid}>
            <thead>
              <tr>
                {columns.map((column) => (
                  <th key={column.key} scope="col" aria-sort={column.sort && sort.key === column.sort ? (sort.direction === 1 ? "ascending" : "descending") : undefined}>
                    {column.sort ? (
                      <button type="button" className={styles.sortButton} onClick={() => setSort(nextSort(sort, column.sort!))}>
                        {column.label}
                      </button>
                    ) : (
                      column.label
                    )}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {start > 0 && <tr aria-hidden="true" style={{ height: start * TAKEOFF_LINE_HEIGHT }} />}
              {items.slice(start, end).map((item) =>
                item.type === "row" ? (
                  <TakeoffDataLine key={item.row.id} row={item.row} ctx={ctx} />
                ) : item.type === "group" ? (
                  <TakeoffGroupLine
                    key={`g:${item.group.subject}`}
                    group={item.group}
                    collapsed={item.collapsed}
                    ctx={ctx}
                    onToggle={() => {
                      const next = new Set(collapsed);
                      if (!next.delete(item.group.subject)) next.add(item.group.subject);
                      setCollapsed(next);
                    }}
                  />
                ) : (
                  <TakeoffSubtotalLine key={`s:${item.group.subject}`} group={item.group} ctx={ctx} />
                ),
              )}
              {end < items.length && <tr aria-hidden="true" style={{ height: (items.length - end) * TAKEOFF_LINE_HEIGHT }} />}
            </tbody>
          </table>
        )}
      </div>
      {!review && (
        <footer className={styles.footer}>
          <span>
            {list.summary.totalArea} {formatTwoDecimals(totals.area)} {unitLabel}
          </span>
          <span>
            {list.summary.totalLength} {formatTwoDecimals(totals.length)} m
          </span>
          <span>
            {list.summary.totalCount} {totals.count}
            {list.summary.unitCount}
          </span>
          <span>
            {list.summary.totalAmount} {totals.hasAmount ? formatKrw(totals.amount) : "—"}
          </span>
        </footer>
      )}
    </section>
  );
}
