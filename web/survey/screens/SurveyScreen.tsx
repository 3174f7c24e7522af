// The survey screen for one sheet and round: area tabs with the sync state, the rail of the
// area's entries, the plan to pin damage on, the fields and photos of the entry in progress
// and the action bar. Entries are kept on the device first and pushed when online.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { parseFloorCodes, floorLabelKo } from "../../projects/floors";
import { DEFAULT_SURVEY_AREAS, orderSurveyAreas, surveyAreaName } from "../../reports/forms/surveyAreas";
import { useDictionary } from "../../text";
import { DraftWriter, readDraftEntries } from "../store/drafts";
import { BUILT_IN_CRACK_SET, carriedValues, derivedEntryId, FULL_AREA, nextSurveyNumber, newSurveyEntry, sizeSummary, sortByNumber, toInputUnit, withRecent, type FieldValue, type NormPoint, type SurveyEntry, type SurveyFieldSet } from "../model";
import { draggedPin, PlanView } from "../plan/PlanView";
import { defaultHatch, type Hatch, type PinMark } from "../model";
import { type BalloonItem } from "../plan/pins";
import { pinScaleOf } from "../prefs";
import { useSurveyPrefs } from "./useSurveyPrefs";
import { RenumberDialog } from "./RenumberDialog";
import { mergeNumbers, type RenumberedEntry } from "../plan/renumber";
import { resolveTap } from "../plan/tap";
import type { PushTarget } from "../store/push";
import type { RoundKey } from "../rounds";
import { openSurveyArea } from "../store/areaOpen";
import { dismissOverlapHint, draftKey, isOverlapHintDismissed, loadSurveyAreas, openSurveyStore, saveSurveyAreas, type SurveyAreasRecord, type SurveyDraft, type SurveyStore } from "../store/offlineStore";
import { AreasDialog, DEFAULT_AREA_SPEC } from "./AreasDialog";
import { ListDialog } from "./ListDialog";
import { LOCAL_PHOTO, pushAllSurveyAreas, pushStoredArea, surveySyncStatus } from "../store/sync";
import { EntryPanel } from "./EntryPanel";
import { EntryRail, SurveyActions, SurveyHeader } from "./SurveyChrome";
import { uploadedPhotoId } from "../store/photoPath";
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

export function SurveyScreen(props: SurveyScreenProps) {
  const { sheetId, projectId, online, surveyId } = props;
  const client = props.client === undefined ? supabase : props.client;
  const set = props.set ?? BUILT_IN_CRACK_SET;
  const defs = set.defs;
  const t = useDictionary().mobile.survey;
  const seeds = useMemo(() => seedAreas(props.sheetFloor), [props.sheetFloor]);
  const [serverAreas, setServerAreas] = useState<string[]>([]);
  const [created, setCreated] = useState<SurveyAreasRecord | null>(null);
  const [areasOpen, setAreasOpen] = useState(false);
  const areas = useMemo(() => orderSurveyAreas([...seeds, ...(created?.created ?? []), ...serverAreas], seeds), [seeds, created, serverAreas]);
  const [area, setArea] = useState(seeds[0]!);
  const [store, setStore] = useState<SurveyStore | null>(null);
  const [entries, setEntries] = useState<SurveyEntry[]>([]);
  const [recent, setRecent] = useState<Record<string, string[]>>({});
  const [current, setCurrent] = useState<SurveyEntry>(() => newSurveyEntry("1", crypto.randomUUID(), defs));
  const [loadedKey, setLoadedKey] = useState<string | null>(null);
  const [known, setKnown] = useState<Set<string>>(new Set());
  const [serverSeen, setServerSeen] = useState(false);
  const [lastPushFailed, setLastPushFailed] = useState(false);
  const [pushing, setPushing] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [page, setPage] = useState(0);
  const { pinStyle, setPinStyle, addMode, setAddMode, panelHidden, togglePanel, uiPct, setUiPct } = useSurveyPrefs(projectId);
  const [overlapDismissed, setOverlapDismissed] = useState(true);
  const [newTone, setNewTone] = useState(false);
  const [pick, setPick] = useState<{ uids: string[]; place: () => void } | null>(null);
  const [renumbering, setRenumbering] = useState(false);
  const [preview, setPreview] = useState<ReadonlyMap<string, string> | null>(null);
  const [renumberUndo, setRenumberUndo] = useState<{ entries: SurveyEntry[]; current: SurveyEntry } | null>(null);
  const writer = useRef<DraftWriter | null>(null);
  const shownKey = useRef<string | null>(null);
  const autoPushed = useRef(new Set<string>());
  const openAfterLoad = useRef<string | null>(null);
  const [listOpen, setListOpen] = useState(false);
  const changed = useRef(new Set<string>());
  const key = draftKey(projectId, sheetId, area, surveyId);
  const idOf = useCallback((no: string) => derivedEntryId(projectId, sheetId, area, no), [projectId, sheetId, area]);
  const target: PushTarget = { projectId, sheetId, area, round: surveyId, setKey: set.setKey };

  useEffect(() => {
    document.body.dataset.surveyOpen = "1";
    return () => void delete document.body.dataset.surveyOpen;
  }, []);

  useEffect(() => {
    let live = true;
    void openSurveyStore().then((s) => {
      if (!live) return;
      writer.current = new DraftWriter(s, () => undefined);
      setStore(s);
    });
    return () => {
      live = false;
    };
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

  // Opening an area: the stored draft (with any journal a closed page left), then the server's log.
  useEffect(() => {
    if (!store) return;
    let live = true;
    void (async () => {
      const { draft, list, known: knownIds, seen, locked, serverAreas: named } = await openSurveyArea(store, online ? client : null, target, defs, idOf);
      if (!live) return;
      if (named) setServerAreas(named);
      changed.current = new Set();
      setEntries(list);
      setRecent(draft?.recent ?? {});
      setKnown(knownIds);
      setServerSeen(seen);
      setSubmitted(locked);
      setLastPushFailed(false);
      setRenumberUndo(null);
      setPick(null);
      const last = list[list.length - 1];
      const next = newSurveyEntry(nextSurveyNumber(list), crypto.randomUUID(), defs);
      if (last) next.values = { ...next.values, ...carriedValues(last, defs, draft?.recent) };
      // The entry chosen in the list of another area opens once that area is read.
      const asked = list.find((e) => e.uid === openAfterLoad.current);
      openAfterLoad.current = null;
      setCurrent(asked ?? next);
      setPage(asked?.pin?.page ?? list.find((e) => e.pin)?.pin?.page ?? 0);
      setLoadedKey(key);
      shownKey.current = key;
    })();
    return () => {
      live = false;
    };
    // The target follows the key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, key, online, client]);

  const draftOf = (list: SurveyEntry[], rec = recent): SurveyDraft => ({ sheetId, projectId, area, surveyId, setKey: set.setKey, entries: list, recent: rec });

  const commitList = (list: SurveyEntry[], uids: string[]) => {
    const sorted = sortByNumber(list);
    setEntries(sorted);
    uids.forEach((u) => changed.current.add(u));
    if (loadedKey === key) writer.current?.schedule(key, draftOf(sorted), changed.current);
  };

  const listed = (e: SurveyEntry) => entries.some((x) => x.uid === e.uid);
  /** The area's entries with the entry in progress once it has a pin. */
  const shownList = () => (listed(current) || !current.pin ? entries : [...entries, current]);
  const updateCurrent = (next: SurveyEntry) => {
    setCurrent(next);
    if (listed(next) || next.pin || next.photos.length) commitList([...entries.filter((e) => e.uid !== next.uid), next], [next.uid]);
  };

  // Flushes on hide, page hide and close.
  useEffect(() => {
    const hide = () => {
      if (document.visibilityState === "hidden") void writer.current?.flush();
    };
    const pagehide = () => writer.current?.hide();
    document.addEventListener("visibilitychange", hide);
    window.addEventListener("pagehide", pagehide);
    return () => {
      document.removeEventListener("visibilitychange", hide);
      window.removeEventListener("pagehide", pagehide);
      void writer.current?.flush();
    };
  }, []);

  const setValue = (fieldKey: string, value: FieldValue) => {
    const values = { ...current.values, [fieldKey]: value };
    if (fieldKey === "width_mm" && value === FULL_AREA) Object.assign(values, { length_mm: null, depth_mm: null });
    if (fieldKey === "defect_type" && current.statuses.leaking !== "confirmed") values.leaking = typeof value === "string" && /습식|누수/.test(value);
    updateCurrent({ ...current, values, statuses: { ...current.statuses, [fieldKey]: "confirmed" } });
  };

  const remember = (recentKey: string, value: string) => {
    const rec = withRecent(recent, recentKey, value);
    setRecent(rec);
    if (loadedKey === key) writer.current?.schedule(key, draftOf(entries, rec), changed.current);
  };

  const saveAndNext = (pin: SurveyEntry["pin"] = null) => {
    let rec = recent;
    for (const def of defs) {
      const v = current.values[def.fieldKey];
      if (def.inputType === "number" && typeof v === "number") rec = withRecent(rec, def.fieldKey, String(toInputUnit(def, v)));
    }
    setRecent(rec);
    const done = { ...current, surveyedAt: new Date().toISOString() };
    const list = sortByNumber([...entries.filter((e) => e.uid !== done.uid), done]);
    setEntries(list);
    changed.current.add(done.uid);
    writer.current?.schedule(key, draftOf(list, rec), changed.current);
    const next = newSurveyEntry(nextSurveyNumber(list), crypto.randomUUID(), defs);
    next.values = { ...next.values, ...carriedValues(done, defs, rec) };
    // The sheet a pin belongs to: counts and report maps find the entry's drawing by it.
    if (pin) Object.assign(next, { pin, sheetId });
    setCurrent(next);
  };

  /** Applies a change to every entry it touches, the one in progress included. */
  const changeEntries = (change: (e: SurveyEntry) => SurveyEntry) => {
    const touched: string[] = [];
    const list = entries.map((e) => {
      const next = change(e);
      if (next !== e) touched.push(next.uid);
      return next;
    });
    const cur = listed(current) ? (list.find((e) => e.uid === current.uid) ?? current) : change(current);
    if (cur !== current) setCurrent(cur);
    const withCurrent = !listed(cur) && cur !== current && (cur.pin || cur.photos.length) ? [...list, cur] : list;
    if (touched.length || withCurrent !== list) commitList(withCurrent, [...touched, ...(cur !== current ? [cur.uid] : [])]);
  };
  const changePin = (uid: string, change: (pin: NonNullable<SurveyEntry["pin"]>) => SurveyEntry["pin"]) =>
    changeEntries((e) => (e.uid === uid && e.pin ? { ...e, pin: change(e.pin) } : e));

  const pinAt = (point: NormPoint, rendered: { width: number; height: number }, wall: WallDirection, placeHere: boolean) => {
    const outcome = resolveTap(point, wall.axis === "unknown" ? null : wall.away, { entries, current, page, rendered, pinScale: pinScaleOf(pinStyle), addMode, newTone, placeHere });
    if (outcome.kind === "pick") return setPick({ uids: outcome.uids, place: () => pinAt(point, rendered, wall, true) });
    setPick(null);
    if (outcome.kind === "open") {
      const entry = shownList().find((e) => e.uid === outcome.uid);
      if (entry) choose(entry);
    } else if (outcome.kind === "blocked") setMessage(t.addMode.blocked);
    else if (outcome.kind === "pageLocked") setMessage(t.pageLocked(outcome.page + 1));
    else if (outcome.next) saveAndNext(outcome.pin);
    else updateCurrent({ ...current, pin: outcome.pin, sheetId });
  };
  const onTap = (point: NormPoint, rendered: { width: number; height: number }, wall: WallDirection) => {
    if (!submitted && !renumbering && loadedKey === key) pinAt(point, rendered, wall, false);
  };

  /** The entry in progress joins the list once it was edited, pinned or given a photo. */
  const commitCurrent = () => {
    if (!listed(current) && (current.pin || current.photos.length || Object.keys(current.statuses).length)) commitList([...entries, current], [current.uid]);
  };
  const switchArea = (name: string) => {
    if (name === area) return;
    commitCurrent();
    void writer.current?.flush();
    setArea(name);
  };

  const choose = (entry: SurveyEntry) => {
    setPick(null);
    if (entry.uid === current.uid) return;
    commitCurrent();
    setCurrent(entry);
    if (entry.pin) setPage(entry.pin.page);
    if (panelHidden) togglePanel(false);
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

  const renumberWith = (numbers: ReadonlyMap<string, string>) => {
    const list = entries.map((e) => (numbers.has(e.uid) && numbers.get(e.uid) !== e.no ? { ...e, no: numbers.get(e.uid)! } : e));
    commitList(list, list.filter((e, i) => e !== entries[i]).map((e) => e.uid));
    setCurrent(listed(current) ? (list.find((e) => e.uid === current.uid) ?? current) : { ...current, no: nextSurveyNumber(list) });
  };
  const applyRenumber = (result: readonly RenumberedEntry[]) => {
    setRenumberUndo({ entries, current });
    renumberWith(new Map(result.map((r) => [r.uid, r.no])));
    setRenumbering(false);
    setMessage(t.renumber.applied(result.filter((r) => r.no !== r.from).length));
  };
  const undoRenumber = () => {
    if (!renumberUndo) return;
    renumberWith(new Map(renumberUndo.entries.map((e) => [e.uid, e.no])));
    if (renumberUndo.current.uid === current.uid && !listed(current)) setCurrent({ ...current, no: renumberUndo.current.no });
    setRenumberUndo(null);
    setMessage(t.renumber.undone);
  };
  const mergeSelected = (uids: readonly string[]) => {
    const changes = mergeNumbers(shownList(), uids);
    if (changes.size) renumberWith(changes);
  };
  const moveBalloons = (moves: readonly BalloonItem[]) => {
    const to = new Map(moves.map((m) => [m.uid, m.p]));
    changeEntries((e) => (e.pin && to.has(e.uid) ? { ...e, pin: { ...e.pin, balloon: to.get(e.uid)!, balloonMoved: true } } : e));
  };
  const dragPin = (uid: string, part: "anchor" | "balloon", point: NormPoint) =>
    changePin(uid, (pin) => (part === "balloon" ? { ...pin, balloon: point, balloonMoved: true } : draggedPin(pin, { part: "anchor" }, point)));
  const changeHatch = (uid: string, hatch: Hatch) => changePin(uid, (pin) => ({ ...pin, hatch }));

  const pushArea = async () => {
    if (!store || pushing) return;
    setPushing(true);
    await writer.current?.flush();
    const pushedKey = key;
    const result = await pushStoredArea(client, store, target, draftOf(entries), known, defs);
    setPushing(false);
    // Moved on meanwhile: the pushed entries are already in that area's stored draft.
    if (shownKey.current !== pushedKey) return;
    // Entries edited while the push ran stay as they are; only uploaded photos take their paths.
    const uploaded = new Map(result.entries.flatMap((e) => e.photos.flatMap((p) => (uploadedPhotoId(p.path) ? [[LOCAL_PHOTO + uploadedPhotoId(p.path), p.path] as const] : []))));
    const withPaths = (e: SurveyEntry) => (e.photos.some((p) => uploaded.has(p.path)) ? { ...e, photos: e.photos.map((p) => ({ ...p, path: uploaded.get(p.path) ?? p.path })) } : e);
    setEntries((list) => list.map(withPaths));
    setCurrent((c) => withPaths(c));
    if (result.kind === "create" || result.kind === "update") {
      setKnown(new Set([...known, ...result.entries.map((e) => e.uid)]));
      setLastPushFailed(false);
      setServerSeen(true);
      setMessage(result.photoFailures ? t.pushOkPhotoFail(result.pushed, result.photoFailures) : t.pushOk(result.pushed));
    } else if (result.kind === "submitted") {
      setSubmitted(true);
      setMessage(t.pushSubmitted);
    } else if (result.kind === "stale") {
      setLastPushFailed(true);
      setMessage(t.pushStale(result.unknownNumbers?.length ?? 0));
    } else if (result.kind === "error") {
      setLastPushFailed(true);
      setMessage(t.pushFail);
    }
  };

  const pushAll = async () => {
    if (!store || pushing) return;
    setPushing(true);
    await writer.current?.flush();
    try {
      const result = await pushAllSurveyAreas(client, store, { target, draft: draftOf(entries), known }, { projectId, round: surveyId, setKey: set.setKey }, defs, (done, total) =>
        setMessage(t.pushAll.progress(done, total)),
      );
      setMessage(t.pushAll.result({ areas: result.areas, ok: result.ok, pushed: result.pushed, photoFailures: result.photoFailures, failed: result.failedAreas }));
      const reloaded = await store.load(key);
      if (reloaded) setEntries(readDraftEntries(reloaded, defs, idOf));
      if (!result.failedAreas.includes(area)) setKnown(new Set([...known, ...entries.map((e) => e.uid)]));
      setLastPushFailed(result.failedAreas.includes(area));
      setServerSeen(true);
    } catch {
      setMessage(t.pushFail);
    } finally {
      setPushing(false);
    }
  };

  const status = surveySyncStatus({ storeReady: store?.ready ?? false, configured: !!client, serverSeen, lastPushFailed, entries, known });
  const shownEntries = shownList();
  const pins = shownEntries.filter((e) => e.pin).map((e) => ({ no: preview?.get(e.uid) ?? e.no, uid: e.uid, pin: e.pin!, selected: e.uid === current.uid }));
  // Until the area's draft is read, an edit would be overwritten by it.
  const loaded = loadedKey === key;

  // Pushed once for each state of the connection, the server check and the held count.
  useEffect(() => {
    if (!online || !serverSeen || pushing || status.held === 0 || submitted || !loaded || !client) return;
    const state = `${key}|${online}|${serverSeen}|${status.held}`;
    if (autoPushed.current.has(state)) return;
    autoPushed.current.add(state);
    void pushArea();
  });
  const markable = !!current.pin && !submitted && !renumbering && loaded;

  return (
    <div className="survey-screen" role="dialog" aria-label={props.title} style={{ fontSize: `${uiPct}%` }}>
      <SurveyHeader
        title={props.title}
        areas={areas}
        area={area}
        count={entries.length}
        onArea={switchArea}
        onAreas={props.areaBuilder !== false ? () => setAreasOpen(true) : null}
        sync={status}
        onClose={() => void writer.current?.flush().then(props.onClose)}
      />
      {store && !store.ready && <p className="survey-notice">{t.noStoreLong}</p>}
      <div className="survey-body" data-panel={panelHidden ? "hidden" : "shown"}>
        <EntryRail entries={entries} current={current.uid} known={known} defs={defs} onChoose={choose} />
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
            recent={recent}
            onValue={setValue}
            onRemember={remember}
            disabled={submitted || !loaded}
            store={store}
            onPhotos={(photos) => updateCurrent({ ...current, photos })}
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
              openAfterLoad.current = entry.uid;
              switchArea(where);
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
        pushing={pushing}
        canPush={entries.length > 0}
        held={status.held}
        onPush={() => void pushArea()}
        onPushAll={() => void pushAll()}
        canNext={!submitted && loaded}
        onNext={() => saveAndNext()}
        message={message}
      />
    </div>
  );
}
