// The survey screen's frame: the bar with the area tabs and sync state, the rail of the
// area's entries and the action bar.
import { useDictionary } from "../../text";
import { sizeSummary, type SurveyEntry, type SurveyFieldDef } from "../model";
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

export function EntryRail(props: { entries: readonly SurveyEntry[]; current: string; confirmed: ReadonlyMap<string, string>; defs: readonly SurveyFieldDef[]; onChoose: (entry: SurveyEntry) => void }) {
  const t = useDictionary().mobile.survey;
  return (
    <ol className="survey-rail" aria-label={t.listTitle}>
      {props.entries.length === 0 && <li>{t.empty}</li>}
      {props.entries.map((e) => (
        <li key={e.uid}>
          <button type="button" aria-current={e.uid === props.current} onClick={() => props.onChoose(e)}>
            <b>{e.no}</b> {sizeSummary(e, props.defs, t.fullArea)}
            {!e.pin && <span className="survey-badge"> {t.badgeNoPin}</span>}
            {isHeld(e, props.confirmed) && <span className="survey-badge"> {t.notUploaded}</span>}
          </button>
        </li>
      ))}
    </ol>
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
