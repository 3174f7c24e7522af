// The survey screen's frame: the bar with the area tabs and sync state, the rail of the
// area's entries and the action bar.
import { useDictionary } from "../../text";
import { useEffect, useRef, useState } from "react";
import { sizeWithoutCount, type SurveyEntry, type SurveyFieldDef } from "../model";
import { isHeld, type SyncKind } from "../store/sync";

export function SurveyHeader(props: {
  title: string;
  areas: readonly string[];
  area: string;
  count: number;
  onArea: (name: string) => void;
  /** Null when areas may not be created on the sheet. */
  onAreas: (() => void) | null;
  sync: { kind: SyncKind; held: number };
  onClose: () => void;
}) {
  const t = useDictionary().mobile.survey;
  const { sync } = props;
  const syncText =
    sync.kind === "noStore" ? t.noStore : sync.kind === "unknown" ? t.syncUnknown(sync.held) : sync.kind === "synced" ? t.syncSynced : sync.kind === "failed" ? t.syncFailed(sync.held) : t.syncPending(sync.held);
  return (
    <header className="survey-bar">
      <strong>{props.title}</strong>
      <nav className="survey-areas" aria-label={t.area}>
        {props.areas.map((name) => (
          <button key={name} type="button" aria-pressed={name === props.area} onClick={() => props.onArea(name)}>
            {name}
            {name === props.area ? ` (${props.count})` : ""}
          </button>
        ))}
      </nav>
      {props.onAreas && (
        <button type="button" onClick={props.onAreas}>
          {t.areas.open}
        </button>
      )}
      <span className="survey-sync" data-sync={sync.kind}>
        {syncText}
      </span>
      <button type="button" onClick={props.onClose}>
        {t.listClose}
      </button>
    </header>
  );
}

type RailFilter = "all" | "noPin" | "noPhoto";

export function EntryRail(props: { entries: readonly SurveyEntry[]; current: string; confirmed: ReadonlyMap<string, string>; defs: readonly SurveyFieldDef[]; onChoose: (entry: SurveyEntry) => void }) {
  const t = useDictionary().mobile.survey;
  const [filter, setFilter] = useState<RailFilter>("all");
  const currentCard = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    currentCard.current?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [props.current]);
  const counts = { all: props.entries.length, noPin: props.entries.filter((e) => !e.pin).length, noPhoto: props.entries.filter((e) => e.photos.length === 0).length };
  const shown = props.entries.filter((e) => (filter === "noPin" ? !e.pin : filter === "noPhoto" ? e.photos.length === 0 : true));
  const labels: Record<RailFilter, string> = { all: t.filterAll, noPin: t.filterNoPin, noPhoto: t.filterNoPhoto };
  return (
    <div className="survey-rail-frame">
      <div className="survey-rail-filters" role="group" aria-label={t.listTitle}>
        {(["all", "noPin", "noPhoto"] as const).map((f) => (
          <button key={f} type="button" aria-pressed={filter === f} data-warn={f !== "all" && counts[f] > 0 ? "1" : undefined} onClick={() => setFilter(f)}>
            {labels[f]} {counts[f]}
          </button>
        ))}
      </div>
      <ol className="survey-rail" aria-label={t.listTitle}>
        {shown.length === 0 && <li>{t.empty}</li>}
        {shown.map((e) => (
          <li key={e.uid}>
            <button type="button" ref={e.uid === props.current ? currentCard : undefined} aria-current={e.uid === props.current} onClick={() => props.onChoose(e)}>
              <b>{e.no}</b> {typeof e.values.defect_type === "string" && e.values.defect_type ? e.values.defect_type : "—"} {sizeWithoutCount(e, props.defs, t.fullArea)}
              <span className="survey-badge"> {e.pin ? t.pinned : t.badgeNoPin}</span>
              <span className="survey-badge"> {e.photos.length ? t.photoN(e.photos.length) : `${t.photo} ${t.none}`}</span>
              {isHeld(e, props.confirmed) && <span className="survey-badge"> {t.notUploaded}</span>}
            </button>
          </li>
        ))}
      </ol>
    </div>
  );
}

export function SurveyActions(props: {
  canList: boolean;
  onList: () => void;
  panelHidden: boolean;
  onPanel: () => void;
  canRenumber: boolean;
  onRenumber: () => void;
  online: boolean;
  pushing: boolean;
  canPush: boolean;
  held: number;
  onPush: () => void;
  onPushAll: () => void;
  canNext: boolean;
  onNext: () => void;
  message: string | null;
}) {
  const t = useDictionary().mobile.survey;
  return (
    <footer className="survey-actions">
      <button type="button" disabled={!props.canList} onClick={props.onList}>
        {t.listOpen}
      </button>
      <button type="button" onClick={props.onPanel}>
        {props.panelHidden ? t.panel.show : t.panel.hide}
      </button>
      <button type="button" disabled={!props.canRenumber} onClick={props.onRenumber}>
        {t.renumber.open}
      </button>
      <button type="button" disabled={!props.online || props.pushing || !props.canPush} onClick={props.onPush}>
        {t.push}
        {props.held > 0 && <span className="survey-badge"> {props.held}</span>}
      </button>
      <button type="button" disabled={!props.online || props.pushing} title={t.pushAll.hint} onClick={props.onPushAll}>
        {t.pushAll.label}
      </button>
      <button type="button" className="survey-primary" disabled={!props.canNext} onClick={props.onNext}>
        {t.next}
      </button>
      {props.message && (
        <span role="status" className="survey-message">
          {props.message}
        </span>
      )}
    </footer>
  );
}
