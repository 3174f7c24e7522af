// The entry in progress: its number, the pin choice where balloons overlap, renumbering's
// notes, mark and tone, the fields, the photos and the size summary.
import type { SupabaseClient } from "@supabase/supabase-js";
import { useDictionary } from "../../text";
import { EntryPhotos } from "./EntryPhotos";
import { PIN_MARKS } from "../plan/geometry";
import { entrySummary, type FieldValue, type PinMark, type SurveyEntry, type SurveyFieldDef } from "../model";
import type { SurveyStore } from "../store/offlineStore";
import { SurveyFields } from "./SurveyFields";

export interface EntryPanelProps {
  defs: readonly SurveyFieldDef[];
  current: SurveyEntry;
  shownEntries: readonly SurveyEntry[];
  /** The entries under a tap that could mean either, and placing a new pin there instead. */
  pick: { uids: string[]; place: () => void } | null;
  onPickCancel: () => void;
  onChoose: (entry: SurveyEntry) => void;
  renumbering: boolean;
  canUndoRenumber: boolean;
  onUndoRenumber: () => void;
  markable: boolean;
  onTone: (tone: "new" | undefined) => void;
  onMark: (mark: PinMark) => void;
  recent: Readonly<Record<string, string[]>>;
  onValue: (fieldKey: string, value: FieldValue) => void;
  onRemember: (recentKey: string, value: string) => void;
  disabled: boolean;
  store: SurveyStore | null;
  client: SupabaseClient | null;
  onPhotos: (photos: SurveyEntry["photos"]) => void;
  onMessage: (message: string) => void;
}

export function EntryPanel(props: EntryPanelProps) {
  const t = useDictionary().mobile.survey;
  const { current, pick, markable } = props;
  return (
    <section className="survey-panel" aria-label={t.entryTitle}>
      <h3>
        {t.entryTitle} #{current.no}
        {!current.pin && <span className="survey-badge"> {t.badgeNoPin}</span>}
        {current.photos.length > 0 && <span className="survey-badge"> {t.photoN(current.photos.length)}</span>}
      </h3>
      {pick && (
        <div role="group" aria-label={t.pickPin} className="survey-notice">
          {t.pickPin}
          {pick.uids.map((uid) => {
            const entry = props.shownEntries.find((e) => e.uid === uid);
            return entry ? (
              <button key={uid} type="button" onClick={() => props.onChoose(entry)}>
                #{entry.no}
              </button>
            ) : null;
          })}
          <button type="button" onClick={pick.place}>
            {t.pickNewHere}
          </button>
          <button type="button" onClick={props.onPickCancel}>
            {t.pickCancel}
          </button>
        </div>
      )}
      {props.renumbering && <p className="survey-notice">{t.renumber.previewNote}</p>}
      {props.canUndoRenumber && !props.renumbering && (
        <button type="button" onClick={props.onUndoRenumber}>
          {t.renumber.undo}
        </button>
      )}
      <div className="survey-marks" role="group" aria-label={t.mark.label}>
        {(["existing", "new"] as const).map((tone) => (
          <button key={tone} type="button" disabled={!markable} aria-pressed={(current.pin?.tone === "new") === (tone === "new")} onClick={() => props.onTone(tone === "new" ? "new" : undefined)}>
            {t.tone[tone]}
          </button>
        ))}
        {PIN_MARKS.map((mark) => (
          <button key={mark} type="button" disabled={!markable} aria-pressed={(current.pin?.mark ?? "arrow") === mark} onClick={() => props.onMark(mark)}>
            {t.mark[mark]}
          </button>
        ))}
      </div>
      <SurveyFields defs={props.defs} entry={current} onChange={props.onValue} recent={props.recent} onRemember={props.onRemember} disabled={props.disabled} />
      <EntryPhotos store={props.store} client={props.client} photos={current.photos} disabled={props.disabled} onPhotos={props.onPhotos} onMessage={props.onMessage} />
      <p className="survey-summary">
        {t.summaryCap}: {entrySummary(current, props.defs, t) || "—"}
      </p>
    </section>
  );
}
