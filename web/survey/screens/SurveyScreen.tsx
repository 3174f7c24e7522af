// The survey screen for one sheet and round: area tabs with the sync state, the rail of the
// area's entries, the plan to pin damage on, the fields and photos of the entry in progress
// and the action bar. The draft's life is the draft store's; this screen renders it.
import { useEffect, useMemo, useState } from "react";
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { parseFloorCodes, floorLabelKo } from "../../projects/floors";
import { DEFAULT_SURVEY_AREAS, orderSurveyAreas, surveyAreaName } from "../../reports/forms/surveyAreas";
import { useDictionary } from "../../text";
import { BUILT_IN_CRACK_SET, defaultHatch, type Hatch, type NormPoint, type PinMark, type SurveyEntry, type SurveyFieldSet } from "../model";
import { draggedPin, PlanView } from "../plan/PlanView";
import { type BalloonItem } from "../plan/pins";
import { pinScaleOf } from "../prefs";
import { useSurveyPrefs } from "./useSurveyPrefs";
import { RenumberDialog } from "./RenumberDialog";
import { mergeNumbers, type RenumberedEntry } from "../plan/renumber";
import { resolveTap } from "../plan/tap";
import type { RoundKey } from "../rounds";
import { dismissOverlapHint, isOverlapHintDismissed, loadSurveyAreas, saveSurveyAreas, type SurveyAreasRecord } from "../store/offlineStore";
import type { DraftNotice } from "../store/draftStore";
import { AreasDialog, DEFAULT_AREA_SPEC } from "./AreasDialog";
import { ListDialog } from "./ListDialog";
import { EntryPanel } from "./EntryPanel";
import { EntryRail, SurveyActions, SurveyHeader } from "./SurveyChrome";
import { useSurveyDraft } from "./useSurveyDraft";
import type { WallDirection } from "../plan/wallProbe";
import "./survey.css";

export interface SurveyScreenProps {
  file: File | null;
  sheetId: string;
  projectId: string;
  orgId: string | null;
  set?: SurveyFieldSet;
  online: boolean;
  onClose: () => void;
  sheetFloor: string | null;
  title: string;
  fileName: string;
  surveyId: RoundKey;
  client?: SupabaseClient | null;
  /** A warning about what the screen was opened with (a fallback field set, an unread round list). */
  notice?: string | null;
  /** Whether areas may be created on the sheet; on by default. */
  areaBuilder?: boolean;
}

/** The seed areas of a sheet from its floor text; the four defaults without floors. */
export function seedAreas(floorText: string | null): string[] {
  const codes = parseFloorCodes(floorText);
  if (codes.length === 0) return [...DEFAULT_SURVEY_AREAS];
  return codes.flatMap((code) => {
    const floor = floorLabelKo(code);
    return code === "RF" || code === "PH" ? [surveyAreaName(floor, "horizontal")] : [surveyAreaName(floor, "vertical"), surveyAreaName(floor, "horizontal")];
  });
}

/** The text of a push outcome the draft store reported. */
function noticeText(t: ReturnType<typeof useDictionary>["mobile"]["survey"], notice: DraftNotice): string {
  switch (notice.kind) {
    case "pushed":
      return notice.photoFailures ? t.pushOkPhotoFail(notice.pushed, notice.photoFailures) : t.pushOk(notice.pushed);
    case "stale":
      return t.pushStale(notice.unknown);
    case "submitted":
      return t.pushSubmitted;
    case "failed":
      return t.pushFail;
    case "progress":
      return t.pushAll.progress(notice.done, notice.total);
    case "pushedAll": {
      const r = notice.result;
      return t.pushAll.result({ areas: r.areas, ok: r.ok, pushed: r.pushed, photoFailures: r.photoFailures, failed: r.failedAreas });
    }
  }
}

export function SurveyScreen(props: SurveyScreenProps) {
  const { sheetId, projectId, online, surveyId } = props;
  const client = props.client === undefined ? supabase : props.client;
  const set = props.set ?? BUILT_IN_CRACK_SET;
  const defs = set.defs;
  const t = useDictionary().mobile.survey;
  const seeds = useMemo(() => seedAreas(props.sheetFloor), [props.sheetFloor]);
  const { drafts, state, store } = useSurveyDraft({ client, projectId, sheetId, round: surveyId, set, online, firstArea: seeds[0]! });
  const [created, setCreated] = useState<SurveyAreasRecord | null>(null);
  const [areasOpen, setAreasOpen] = useState(false);
  const areas = useMemo(() => orderSurveyAreas([...seeds, ...(created?.created ?? []), ...(state?.serverAreas ?? [])], seeds), [seeds, created, state?.serverAreas]);
  const area = state?.area ?? seeds[0]!;
  const entries = state?.entries ?? [];
  const current = state?.current ?? null;
  const submitted = state?.submitted ?? false;
  const [message, setMessage] = useState<string | null>(null);
  const [page, setPage] = useState(0);
  const { pinStyle, setPinStyle, addMode, setAddMode, panelHidden, togglePanel, uiPct, setUiPct } = useSurveyPrefs(projectId);
  const [overlapDismissed, setOverlapDismissed] = useState(true);
  const [newTone, setNewTone] = useState(false);
  const [pick, setPick] = useState<{ uids: string[]; place: () => void } | null>(null);
  const [renumbering, setRenumbering] = useState(false);
  const [preview, setPreview] = useState<ReadonlyMap<string, string> | null>(null);
  const [renumberUndo, setRenumberUndo] = useState<{ entries: readonly SurveyEntry[]; current: SurveyEntry } | null>(null);
  const [listOpen, setListOpen] = useState(false);
  const loaded = !!state && state.loadedKey !== null;

  useEffect(() => {
    document.body.dataset.surveyOpen = "1";
    return () => void delete document.body.dataset.surveyOpen;
  }, []);

  useEffect(() => {
    if (!store) return;
    let live = true;
    void loadSurveyAreas(store, projectId, sheetId).then((record) => live && setCreated(record));
    return () => {
      live = false;
    };
  }, [store, projectId, sheetId]);

  useEffect(() => {
    if (!store) return;
    let live = true;
    void isOverlapHintDismissed(store, projectId, sheetId, area).then((dismissed) => live && setOverlapDismissed(dismissed));
    return () => {
      live = false;
    };
  }, [store, projectId, sheetId, area]);

  // A newly read area turns to the page of its pins and forgets the last area's gestures.
  const loadedKey = state?.loadedKey ?? null;
  useEffect(() => {
    if (!loadedKey || !drafts) return;
    const s = drafts.getState();
    setPage(s.current.pin?.page ?? s.entries.find((e) => e.pin)?.pin?.page ?? 0);
    setRenumberUndo(null);
    setPick(null);
  }, [loadedKey, drafts]);

  const noticeSeq = state?.notice?.seq;
  useEffect(() => {
    const notice = drafts?.getState().notice;
    if (notice) setMessage(noticeText(t, notice.notice));
    // Each notice is shown once, in the language of its moment.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [noticeSeq]);

  if (!drafts || !state || !current) return <p className="survey-loading">{t.loading}</p>;

  const listed = (e: SurveyEntry) => entries.some((x) => x.uid === e.uid);
  /** The area's entries with the entry in progress once it has a pin. */
  const shownEntries = listed(current) || !current.pin ? entries : [...entries, current];

  const changePin = (uid: string, change: (pin: NonNullable<SurveyEntry["pin"]>) => SurveyEntry["pin"]) =>
    drafts.changeEntries((e) => (e.uid === uid && e.pin ? { ...e, pin: change(e.pin) } : e));

  const choose = (entry: SurveyEntry) => {
    setPick(null);
    drafts.choose(entry);
    if (entry.pin) setPage(entry.pin.page);
    if (panelHidden) togglePanel(false);
  };

  const pinAt = (point: NormPoint, rendered: { width: number; height: number }, wall: WallDirection, placeHere: boolean) => {
    const outcome = resolveTap(point, wall.axis === "unknown" ? null : wall.away, { entries, current, page, rendered, pinScale: pinScaleOf(pinStyle), addMode, newTone, placeHere });
    if (outcome.kind === "pick") return setPick({ uids: outcome.uids, place: () => pinAt(point, rendered, wall, true) });
    setPick(null);
    if (outcome.kind === "open") {
      const entry = shownEntries.find((e) => e.uid === outcome.uid);
      if (entry) choose(entry);
    } else if (outcome.kind === "blocked") setMessage(t.addMode.blocked);
    else if (outcome.kind === "pageLocked") setMessage(t.pageLocked(outcome.page + 1));
    else if (outcome.next) drafts.saveAndNext(outcome.pin);
    else drafts.updateCurrent({ ...current, pin: outcome.pin, sheetId });
  };
  const onTap = (point: NormPoint, rendered: { width: number; height: number }, wall: WallDirection) => {
    if (!submitted && !renumbering && loaded) pinAt(point, rendered, wall, false);
  };

  const switchArea = (name: string, openUid?: string) => {
    if (name !== area) void drafts.openArea(name, openUid);
  };

  const setMark = (mark: PinMark) =>
    changePin(current.uid, (pin) => {
      const { hatch: _dropped, ...rest } = pin;
      if (mark === "hatch") return { ...pin, mark, hatch: pin.hatch ?? defaultHatch(pin.anchor) ?? undefined };
      return mark === "arrow" ? { ...rest, mark: undefined } : { ...rest, mark };
    });
  const setTone = (tone: "new" | undefined) => {
    setNewTone(tone === "new");
    changePin(current.uid, (pin) => ({ ...pin, tone }));
  };

  const applyRenumber = (result: readonly RenumberedEntry[]) => {
    setRenumberUndo({ entries, current });
    drafts.renumber(new Map(result.map((r) => [r.uid, r.no])));
    setRenumbering(false);
    setMessage(t.renumber.applied(result.filter((r) => r.no !== r.from).length));
  };
  const undoRenumber = () => {
    if (!renumberUndo) return;
    const restoredNo = renumberUndo.current.uid === current.uid && !listed(current) ? renumberUndo.current.no : undefined;
    drafts.renumber(new Map(renumberUndo.entries.map((e) => [e.uid, e.no])), restoredNo);
    setRenumberUndo(null);
    setMessage(t.renumber.undone);
  };
  const mergeSelected = (uids: readonly string[]) => {
    const changes = mergeNumbers(shownEntries, uids);
    if (changes.size) drafts.renumber(changes);
  };
  const moveBalloons = (moves: readonly BalloonItem[]) => {
    const to = new Map(moves.map((m) => [m.uid, m.p]));
    drafts.changeEntries((e) => (e.pin && to.has(e.uid) ? { ...e, pin: { ...e.pin, balloon: to.get(e.uid)!, balloonMoved: true } } : e));
  };
  const dragPin = (uid: string, part: "anchor" | "balloon", point: NormPoint) =>
    changePin(uid, (pin) => (part === "balloon" ? { ...pin, balloon: point, balloonMoved: true } : draggedPin(pin, { part: "anchor" }, point)));
  const changeHatch = (uid: string, hatch: Hatch) => changePin(uid, (pin) => ({ ...pin, hatch }));

  const pins = shownEntries.filter((e) => e.pin).map((e) => ({ no: preview?.get(e.uid) ?? e.no, uid: e.uid, pin: e.pin!, selected: e.uid === current.uid }));
  const markable = !!current.pin && !submitted && !renumbering && loaded;

  return (
    <div className="survey-screen" role="dialog" aria-label={props.title} style={{ fontSize: `${uiPct}%` }}>
      <SurveyHeader
        title={props.title}
        areas={areas}
        area={area}
        count={entries.length}
        onArea={(name) => switchArea(name)}
        onAreas={props.areaBuilder !== false ? () => setAreasOpen(true) : null}
        sync={state.sync}
        onClose={() => void drafts.close().then(props.onClose)}
      />
      {store && !store.ready && <p className="survey-notice">{t.noStoreLong}</p>}
      {props.notice && <p className="survey-notice" role="note">{props.notice}</p>}
      <div className="survey-body" data-panel={panelHidden ? "hidden" : "shown"}>
        <EntryRail entries={entries} current={current.uid} confirmed={state.confirmed} defs={defs} onChoose={choose} />
        <PlanView
          file={props.file}
          page={page}
          onPageChange={setPage}
          pins={pins}
          onTap={onTap}
          awaitingPin={!current.pin}
          currentNo={current.no}
          pinStyle={pinStyle}
          onPinStyleChange={setPinStyle}
          addMode={addMode}
          onAddModeChange={setAddMode}
          uiPct={uiPct}
          onUiPctChange={setUiPct}
          overlapDismissed={overlapDismissed}
          onOverlapDismiss={() => {
            setOverlapDismissed(true);
            if (store) void dismissOverlapHint(store, projectId, sheetId, area);
          }}
          placedCount={shownEntries.filter((e) => e.pin).length}
          unplacedCount={entries.filter((e) => !e.pin).length}
          editable={!submitted && !renumbering}
          onPinDrag={dragPin}
          onHatchChange={changeHatch}
          onBalloonsMove={moveBalloons}
          onMergeNumbers={mergeSelected}
        />
        {!panelHidden && (
          <EntryPanel
            defs={defs}
            current={current}
            shownEntries={shownEntries}
            pick={pick}
            onPickCancel={() => setPick(null)}
            onChoose={choose}
            renumbering={renumbering}
            canUndoRenumber={!!renumberUndo}
            onUndoRenumber={undoRenumber}
            markable={markable}
            onTone={setTone}
            onMark={setMark}
            recent={state.recent}
            onValue={(key, value) => drafts.setValue(key, value)}
            onRemember={(key, value) => drafts.remember(key, value)}
            disabled={submitted || !loaded}
            store={store}
            client={online ? client : null}
            onPhotos={(photos) => drafts.updateCurrent({ ...drafts.getState().current, photos })}
            onMessage={setMessage}
          />
        )}
        {listOpen && store && (
          <ListDialog
            client={online ? client : null}
            store={store}
            scope={{ projectId, sheetId, round: surveyId, defs, shown: { area, entries: shownEntries } }}
            areaOrder={areas}
            onClose={() => setListOpen(false)}
            onChoose={(where, entry) => {
              setListOpen(false);
              if (where === area) return choose(shownEntries.find((e) => e.uid === entry.uid) ?? entry);
              switchArea(where, entry.uid);
            }}
          />
        )}
        {areasOpen && (
          <AreasDialog
            initial={created?.spec ?? DEFAULT_AREA_SPEC}
            existing={areas}
            onCancel={() => setAreasOpen(false)}
            onCreate={(spec, names) => {
              const record = { spec, created: [...new Set([...(created?.created ?? []), ...names])] };
              setCreated(record);
              setAreasOpen(false);
              if (store) void saveSurveyAreas(store, projectId, sheetId, record);
              if (names[0]) switchArea(names[0]);
            }}
          />
        )}
        {renumbering && (
          <RenumberDialog entries={shownEntries} locked={submitted} onPreview={setPreview} onApply={applyRenumber} onCancel={() => setRenumbering(false)} />
        )}
      </div>
      <SurveyActions
        canList={!!store && loaded}
        onList={() => setListOpen(true)}
        panelHidden={panelHidden}
        onPanel={() => togglePanel(!panelHidden)}
        canRenumber={!submitted && shownEntries.length >= 2}
        onRenumber={() => setRenumbering(true)}
        online={online}
        pushing={state.pushing}
        canPush={entries.length > 0}
        held={state.sync.held}
        onPush={() => void drafts.push()}
        onPushAll={() => void drafts.pushAll()}
        canNext={!submitted && loaded}
        onNext={() => drafts.saveAndNext()}
        message={message}
      />
    </div>
  );
}
