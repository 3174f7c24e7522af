import type { Dictionary } from "../../text/dictionary";
import { markupLabels } from "../markupLabels";
import type { MarkupStatus } from "../markup";
import { labelOfReviewStatus, REVIEW_STATUSES, type ReviewStatus, type ReviewStatusNames } from "../reviewStatus";
import { MarkupKindIcon } from "../MarkupKindIcon";
import { authorName } from "./authors";
import { KIND_FILTERS, SOURCE_FILTERS, STATUS_CYCLE, hasFilters, NO_FILTERS, type TakeoffFilters } from "./listRows";
import styles from "./takeoff.module.css";

interface FilterBarProps {
  list: Dictionary["markupsList"];
  labels: (typeof markupLabels)["ko"];
  reviewNames: ReviewStatusNames;
  filters: TakeoffFilters;
  onFilters: (filters: TakeoffFilters) => void;
  layers: readonly string[];
  authors: readonly string[];
  serverMode: boolean;
  currentUserId: string | null;
  authorNames: Readonly<Record<string, string>>;
}

function toggled(set: ReadonlySet<string>, value: string): Set<string> {
  const next = new Set(set);
  if (!next.delete(value)) next.add(value);
  return next;
}

const orNull = <T extends string>(value: string): T | null => (value === "" ? null : (value as T));

export function TakeoffFilterBar({ list, labels, reviewNames, filters, onFilters, layers, authors, serverMode, currentUserId, authorNames }: FilterBarProps) {
  const set = (patch: Partial<TakeoffFilters>) => onFilters({ ...filters, ...patch });
  return (
    <div className={styles.filters}>
      <input
        type="search"
        className={styles.search}
        placeholder={list.filter.search}
        aria-label={list.filter.search}
        value={filters.query}
        onChange={(event) => set({ query: event.target.value })}
      />
      <span role="group" aria-label={list.filter.kind} className={styles.chips}>
        {KIND_FILTERS.map((kind) => (
          <button key={kind} type="button" className={styles.chip} aria-pressed={filters.kinds.has(kind)} onClick={() => set({ kinds: toggled(filters.kinds, kind) })}>
            <MarkupKindIcon kind={kind} /> {labels.kind[kind]}
          </button>
        ))}
      </span>
      <span role="group" aria-label={list.filter.source} className={styles.chips}>
        {SOURCE_FILTERS.map((source) => (
          <button key={source} type="button" className={styles.chip} aria-pressed={filters.sources.has(source)} onClick={() => set({ sources: toggled(filters.sources, source) })}>
            {labels.source[source]}
          </button>
        ))}
      </span>
      <select aria-label={list.filter.all} value={filters.status ?? ""} onChange={(event) => set({ status: orNull<MarkupStatus>(event.target.value) })}>
        <option value="">{list.filter.all}</option>
        {STATUS_CYCLE.map((status) => (
          <option key={status} value={status}>
            {labels.status[status]}
          </option>
        ))}
      </select>
      <select aria-label={list.filter.allReview} value={filters.review ?? ""} onChange={(event) => set({ review: orNull<ReviewStatus>(event.target.value) })}>
        <option value="">{list.filter.allReview}</option>
        {REVIEW_STATUSES.map((status) => (
          <option key={status} value={status}>
            {labelOfReviewStatus(status, reviewNames)}
          </option>
        ))}
      </select>
      <select aria-label={list.filter.allLayers} value={filters.layer ?? ""} onChange={(event) => set({ layer: orNull(event.target.value) })}>
        <option value="">{list.filter.allLayers}</option>
        {layers.map((layer) => (
          <option key={layer} value={layer}>
            {layer}
          </option>
        ))}
      </select>
      {serverMode && (
        <select aria-label={list.visibility.all} value={filters.visibility ?? ""} onChange={(event) => set({ visibility: orNull<"mine" | "published">(event.target.value) })}>
          <option value="">{list.visibility.all}</option>
          <option value="mine">{list.visibility.mine}</option>
          <option value="published">{list.visibility.published}</option>
        </select>
      )}
      {serverMode && authors.length > 0 && (
        <select aria-label={list.filter.author} value={filters.author ?? ""} onChange={(event) => set({ author: orNull(event.target.value) })}>
          <option value="">{list.filter.author}</option>
          {authors.map((author) => (
            <option key={author} value={author}>
              {author === currentUserId ? list.visibility.me : authorName(author, authorNames)}
            </option>
          ))}
        </select>
      )}
      {hasFilters(filters) && (
        <button type="button" className={styles.linkButton} onClick={() => onFilters(NO_FILTERS)}>
          {list.filter.clear}
        </button>
      )}
    </div>
  );
}
