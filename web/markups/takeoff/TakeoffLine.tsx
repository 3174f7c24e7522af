import type { Dictionary } from "../../text/dictionary";
import { formatKrw, formatMeasureValue, formatTwoDecimals } from "../format";
import { MarkupKindIcon } from "../MarkupKindIcon";
import type { MarkupStatus } from "../markup";
import { COLORED_REVIEW_STATUSES, labelOfReviewStatus, REVIEW_STATUS_STYLES, type ReviewStatus, type ReviewStatusNames } from "../reviewStatus";
import type { TakeoffRow } from "../takeoff";
import { authorColor, authorName } from "./authors";
import { ColorSwatchPicker } from "./ColorSwatchPicker";
import { EditableCell } from "./EditableCell";
import { checkedReviewStatus, nextReviewStatus, nextStatus } from "./listRows";
import type { TakeoffGroup } from "./subtotal";
import styles from "./takeoff.module.css";

/** What every line of one render shares: texts, mode and the callbacks wired to the row. */
export interface LineContext {
  list: Dictionary["markupsList"];
  reviewNames: ReviewStatusNames;
  unitLabel: string;
  review: boolean;
  serverMode: boolean;
  canPublish: boolean;
  currentUserId: string | null;
  myRole: string | null;
  authorNames: Readonly<Record<string, string>>;
  columnCount: number;
  selectedIds: ReadonlySet<string>;
  onRowClick: (row: TakeoffRow, additive: boolean) => void;
  onHover: (id: string | null) => void;
  onRename: (id: string, label: string) => void;
  onStatusChange: (id: string, status: MarkupStatus) => void;
  onReviewStatusChange?: (ids: string[], status: ReviewStatus) => void;
  onSubjectEdit?: (row: TakeoffRow, subject: string) => void;
  onLayerEdit?: (row: TakeoffRow, layer: string) => void;
  onUnitPriceEdit?: (row: TakeoffRow, text: string) => void;
  onColorEdit?: (row: TakeoffRow, color: string) => void;
  onPublish?: (ids: string[], publish: boolean) => void;
  onDelete?: (ids: string[]) => void;
}

const nonEmpty = (apply?: (row: TakeoffRow, text: string) => void) =>
  apply && ((row: TakeoffRow) => (text: string) => text !== "" && apply(row, text));

export function TakeoffDataLine({ row, ctx }: { row: TakeoffRow; ctx: LineContext }) {
  const { list } = ctx;
  const selected = ctx.selectedIds.has(row.id);
  const subjectCommit = nonEmpty(ctx.onSubjectEdit)?.(row);
  const layerCommit = nonEmpty(ctx.onLayerEdit)?.(row);
  const canDelete = ctx.serverMode && ctx.onDelete && (ctx.myRole === "owner" || (row.author !== null && row.author === ctx.currentUserId));
  return (
    <tr
      className={selected ? styles.selected : undefined}
      aria-selected={selected}
      data-row-id={row.id}
      onClick={(event) => ctx.onRowClick(row, event.ctrlKey || event.metaKey)}
      onMouseEnter={() => ctx.onHover(row.id)}
      onMouseLeave={() => ctx.onHover(null)}
    >
      <td className={styles.num}>{row.index}</td>
      <EditableCell value={row.subject} onCommit={subjectCommit}>
        {row.subject}
      </EditableCell>
      <td>
        <span className={styles.kind}>
          <MarkupKindIcon kind={row.kind} color={row.color} />
          {row.kindLabel}
        </span>
      </td>
      <EditableCell value={row.layer} onCommit={layerCommit}>
        {row.layer}
      </EditableCell>
      <td className={styles.num}>{row.pageIndex + 1}</td>
      <EditableCell value={row.label} onCommit={(text) => text !== "" && ctx.onRename(row.id, text)}>
        {row.label}
      </EditableCell>
      {!ctx.review && (
        <>
          <td className={styles.num}>{formatMeasureValue(row)}</td>
          <td>{row.unit}</td>
          <EditableCell
            className={styles.num}
            value={row.unitPrice === null ? "" : String(row.unitPrice)}
            onCommit={ctx.onUnitPriceEdit && ((text) => ctx.onUnitPriceEdit!(row, text))}
          >
            {row.unitPrice === null ? "—" : formatKrw(row.unitPrice)}
          </EditableCell>
          <td className={styles.num}>{formatKrw(row.amount)}</td>
        </>
      )}
      <td>{row.sourceLabel}</td>
      <td>
        <button
          type="button"
          className={styles.pill}
          title={row.statusLabel + list.clickToChange}
          onClick={(event) => {
            event.stopPropagation();
            ctx.onStatusChange(row.id, nextStatus(row.status));
          }}
        >
          {row.statusLabel}
        </button>
      </td>
      <td>
        <ReviewCell row={row} ctx={ctx} />
      </td>
      <td onClick={(event) => event.stopPropagation()}>
        {ctx.onColorEdit ? (
          <ColorSwatchPicker color={row.color} onChange={(color) => ctx.onColorEdit!(row, color)} />
        ) : (
          <span className={styles.dot} style={{ background: row.color }} />
        )}
      </td>
      {ctx.serverMode && (
        <>
          <td>
            <span className={styles.dot} style={{ background: authorColor(row.author) }} />{" "}
            {row.author !== null && row.author === ctx.currentUserId ? list.visibility.me : authorName(row.author, ctx.authorNames)}
          </td>
          <td onClick={(event) => event.stopPropagation()}>
            <PublishCell row={row} ctx={ctx} />
            {canDelete && (
              <button type="button" className={styles.danger} onClick={() => ctx.onDelete!([row.id])}>
                {list.visibility.delete}
              </button>
            )}
          </td>
        </>
      )}
    </tr>
  );
}

function ReviewCell({ row, ctx }: { row: TakeoffRow; ctx: LineContext }) {
  const change = ctx.onReviewStatusChange;
  const style = REVIEW_STATUS_STYLES[row.reviewStatus];
  const pillStyle = style.color ? { borderColor: style.color, color: style.color } : undefined;
  if (!change) return <span className={styles.pill} style={pillStyle}>{row.reviewStatusLabel}</span>;
  const stop = (event: { stopPropagation: () => void }) => event.stopPropagation();
  return (
    <span className={styles.review} onClick={stop}>
      <button type="button" aria-label={ctx.list.review.checkHint} aria-pressed={row.reviewStatus === "completed"} onClick={() => change([row.id], checkedReviewStatus(row.reviewStatus))}>
        ✓
      </button>
      <button type="button" className={styles.pill} style={pillStyle} title={row.reviewStatusLabel + ctx.list.clickToChange} onClick={() => change([row.id], nextReviewStatus(row.reviewStatus))}>
        {row.reviewStatusLabel}
      </button>
      <select aria-label={ctx.list.review.set} value={row.reviewStatus} onChange={(event) => change([row.id], event.target.value as ReviewStatus)}>
        {(["none", ...COLORED_REVIEW_STATUSES] as const).map((status) => (
          <option key={status} value={status}>
            {labelOfReviewStatus(status, ctx.reviewNames)}
          </option>
        ))}
      </select>
    </span>
  );
}

function PublishCell({ row, ctx }: { row: TakeoffRow; ctx: LineContext }) {
  const { visibility } = ctx.list;
  if (row.visibility === "published") {
    return (
      <button type="button" disabled={!ctx.canPublish} onClick={() => ctx.onPublish?.([row.id], false)}>
        {visibility.unpublish}
      </button>
    );
  }
  if (ctx.canPublish) {
    return (
      <button type="button" onClick={() => ctx.onPublish?.([row.id], true)}>
        {visibility.publish}
      </button>
    );
  }
  return <span className={styles.badge}>{visibility.privateBadge}</span>;
}

export function subtotalChips(group: TakeoffGroup, ctx: Pick<LineContext, "unitLabel" | "list">): string[] {
  const s = group.subtotal;
  return [
    s.area > 0 ? `${formatTwoDecimals(s.area)} ${ctx.unitLabel}` : null,
    s.length > 0 ? `${formatTwoDecimals(s.length)} m` : null,
    s.count > 0 ? `${s.count}${ctx.list.summary.unitCount}` : null,
    s.hasAmount ? formatKrw(s.amount) : null,
  ].filter((chip): chip is string => chip !== null);
}

export function TakeoffGroupLine({ group, collapsed, onToggle, ctx }: { group: TakeoffGroup; collapsed: boolean; onToggle: () => void; ctx: LineContext }) {
  return (
    <tr className={styles.groupLine}>
      <td colSpan={ctx.columnCount}>
        <button type="button" aria-expanded={!collapsed} className={styles.groupToggle} onClick={onToggle}>
          {collapsed ? "▸" : "▾"} {group.subject} ({group.rows.length})
        </button>
        {subtotalChips(group, ctx).map((chip) => (
          <span key={chip} className={styles.chip}>
            {chip}
          </span>
        ))}
      </td>
    </tr>
  );
}

export function TakeoffSubtotalLine({ group, ctx }: { group: TakeoffGroup; ctx: LineContext }) {
  const s = group.subtotal;
  const measure =
    s.area > 0 ? `${formatTwoDecimals(s.area)} ${ctx.unitLabel}` : s.length > 0 ? `${formatTwoDecimals(s.length)} m` : s.count > 0 ? [s.count, ctx.list.summary.unitCount].filter(Boolean).join(" ") : "—";
  const lead = 6;
  if (ctx.review) {
    return (
      <tr className={styles.subtotalLine}>
        <td colSpan={ctx.columnCount}>{ctx.list.grouping.subtotal}</td>
      </tr>
    );
  }
  return (
    <tr className={styles.subtotalLine}>
      <td colSpan={lead}>{ctx.list.grouping.subtotal}</td>
      <td className={styles.num}>{measure}</td>
      <td colSpan={2} />
      <td className={styles.num}>{s.hasAmount ? formatKrw(s.amount) : "—"}</td>
      <td colSpan={ctx.columnCount - lead - 4} />
    </tr>
  );
}
