// The survey screen for one sheet and round: area tabs with the sync state, the rail of the
// area's entries, the plan to pin damage on, the fields and photos of the entry in progress
// and the action bar. Entries are kept on the device first and pushed when online.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../core/backend/client";
import { parseFloorCodes, floorLabelKo } from "../projects/floors";
import { DEFAULT_SURVEY_AREAS, orderSurveyAreas, surveyAreaName } from "../reports/forms/surveyAreas";
import { useDictionary } from "../text";
import { preparePhoto } from "../workflows/issues/photo-prepare";
import { DraftWriter, readDraftEntries, replaySurveyJournals } from "./drafts";
import { BUILT_IN_CRACK_SET, carriedValues, derivedEntryId, FULL_AREA, nextSurveyNumber, newSurveyEntry, sizeSummary, sortByNumber, toInputUnit, withRecent, type FieldValue, type NormPoint, type SurveyEntry, type SurveyFieldSet } from "./model";
import { PlanView } from "./PlanView";
import { newSurveyPin } from "./pins";
import { readAreaLogs, type PushTarget } from "./push";
import { isExteriorSurveyLog, type RoundKey } from "./rounds";
import { draftKey, openSurveyStore, type SurveyDraft, type SurveyStore } from "./store";
import { LOCAL_PHOTO, localPhotoId, mergeServerEntries, pushAllSurveyAreas, pushStoredArea, surveySyncStatus } from "./sync";
import { SurveyFields } from "./SurveyFields";
import type { WallDirection } from "./wallProbe";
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
  const areas = useMemo(() => orderSurveyAreas([...seeds, ...serverAreas], seeds), [seeds, serverAreas]);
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
  const [thumbs, setThumbs] = useState<Record<string, string>>({});
  const writer = useRef<DraftWriter | null>(null);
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

  // Opening an area: the stored draft (with any journal a closed page left), then the server's log.
  useEffect(() => {
    if (!store) return;
    let live = true;
    void (async () => {
      await replaySurveyJournals(store, key);
      const draft = await store.load(key);
      let list = readDraftEntries(draft, defs, idOf);
      let knownIds = new Set<string>();
      let seen = false;
      let locked = false;
      if (online && client) {
        try {
          const logs = (await readAreaLogs(client, { ...target, area })).filter(isExteriorSurveyLog);
          const log = logs.find((l) => l.status === "draft");
          locked = !log && logs.length > 0;
          if (log && Array.isArray(log.body?.entries) && log.body.entries.length) {
            const merged = mergeServerEntries(list, log.body.entries, { projectId, sheetId, area, defs });
            list = merged.entries;
            knownIds = merged.known;
          }
          seen = true;
          const { data } = await client.from("inspection_logs").select("area, inspection_type").eq("project_id", projectId).not("area", "is", null).limit(1000);
          if (live) setServerAreas([...new Set(((data ?? []) as { area: string; inspection_type: string | null }[]).filter(isExteriorSurveyLog).map((r) => r.area).filter((a) => a.trim()))]);
        } catch {
          seen = false;
        }
      }
      if (!live) return;
      changed.current = new Set();
      setEntries(list);
      setRecent(draft?.recent ?? {});
      setKnown(knownIds);
      setServerSeen(seen);
      setSubmitted(locked);
      setLastPushFailed(false);
      const last = list[list.length - 1];
      const next = newSurveyEntry(nextSurveyNumber(list), crypto.randomUUID(), defs);
      if (last) next.values = { ...next.values, ...carriedValues(last, defs, draft?.recent) };
      setCurrent(next);
      setPage(list.find((e) => e.pin)?.pin?.page ?? 0);
      setLoadedKey(key);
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

  // Thumbnails of local photos from their blobs.
  useEffect(() => {
    if (!store) return;
    let live = true;
    const urls: string[] = [];
    void (async () => {
      const out: Record<string, string> = {};
      for (const photo of current.photos) {
        const id = localPhotoId(photo.path);
        const bytes = id ? await store.getPhoto(id) : null;
        if (bytes) urls.push((out[photo.path] = URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/jpeg" }))));
      }
      if (live) setThumbs(out);
    })();
    return () => {
      live = false;
      urls.forEach((u) => URL.revokeObjectURL(u));
    };
  }, [store, current.photos]);

  const setValue = (fieldKey: string, value: FieldValue) => {
    const values = { ...current.values, [fieldKey]: value };
    if (fieldKey === "width_mm" && value === FULL_AREA) Object.assign(values, { length_mm: null, depth_mm: null });
    if (fieldKey === "defect_type" && current.statuses.leaking !== "confirmed") values.leaking = typeof value === "string" && /습식|누수/.test(value);
    updateCurrent({ ...current, values, statuses: { ...current.statuses, [fieldKey]: "confirmed" } });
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
    next.pin = pin;
    setCurrent(next);
  };

  const onTap = (point: NormPoint, _rendered: unknown, wall: WallDirection) => {
    if (submitted) return;
    const pinned = entries.find((e) => e.pin && e.uid !== current.uid);
    if (pinned && pinned.pin!.page !== page) return setMessage(t.pageLocked(pinned.pin!.page + 1));
    const others = entries.filter((e) => e.pin && e.pin.page === page && e.uid !== current.uid).map((e) => e.pin!.balloon);
    const pin = newSurveyPin(page, point, wall.axis === "unknown" ? null : wall.away, others);
    if (current.pin) saveAndNext(pin);
    else updateCurrent({ ...current, pin });
  };

  const choose = (entry: SurveyEntry) => {
    setCurrent(entry);
    if (entry.pin) setPage(entry.pin.page);
  };

  const addPhotos = async (files: FileList | null) => {
    if (!files || !store) return;
    const photos = [...current.photos];
    for (const file of [...files]) {
      const id = crypto.randomUUID();
      const prepared = await preparePhoto(file);
      const stored = await store.putPhoto(id, new Uint8Array(await prepared.file.arrayBuffer()));
      if (!stored) {
        setMessage(t.photoNotKept);
        continue;
      }
      photos.push({ path: LOCAL_PHOTO + id, caption: "" });
    }
    updateCurrent({ ...current, photos });
  };

  const pushArea = async () => {
    if (!store || pushing) return;
    setPushing(true);
    await writer.current?.flush();
    const result = await pushStoredArea(client, store, target, draftOf(entries), known, defs);
    setPushing(false);
    setEntries(sortByNumber(result.entries));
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
  const statusText =
    status.kind === "noStore" ? t.noStore : status.kind === "unknown" ? t.syncUnknown(status.held) : status.kind === "synced" ? t.syncSynced : status.kind === "failed" ? t.syncFailed(status.held) : t.syncPending(status.held);
  const shownEntries = listed(current) ? entries : [...entries, ...(current.pin ? [current] : [])];
  const pins = shownEntries.filter((e) => e.pin).map((e) => ({ no: e.no, uid: e.uid, pin: e.pin!, selected: e.uid === current.uid }));

  return (
    <div className="survey-screen" role="dialog" aria-label={props.title}>
      <header className="survey-bar">
        <strong>{props.title}</strong>
        <nav className="survey-areas" aria-label={t.area}>
          {areas.map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={name === area}
              onClick={() => {
                void writer.current?.flush();
                setArea(name);
              }}
            >
              {name}
              {name === area ? ` (${entries.length})` : ""}
            </button>
          ))}
        </nav>
        <span className="survey-sync" data-sync={status.kind}>
          {statusText}
        </span>
        <button type="button" onClick={() => void writer.current?.flush().then(props.onClose)}>
          {t.listClose}
        </button>
      </header>
      {store && !store.ready && <p className="survey-notice">{t.noStoreLong}</p>}
      <div className="survey-body">
        <ol className="survey-rail" aria-label={t.listTitle}>
          {entries.length === 0 && <li>{t.empty}</li>}
          {entries.map((e) => (
            <li key={e.uid}>
              <button type="button" aria-current={e.uid === current.uid} onClick={() => choose(e)}>
                <b>{e.no}</b> {sizeSummary(e, defs, t.fullArea)}
                {!e.pin && <span className="survey-badge"> {t.badgeNoPin}</span>}
                {!known.has(e.uid) && <span className="survey-badge"> {t.notUploaded}</span>}
              </button>
            </li>
          ))}
        </ol>
        <PlanView file={props.file} page={page} onPageChange={setPage} pins={pins} onTap={onTap} awaitingPin={!current.pin} currentNo={current.no} />
        <section className="survey-panel" aria-label={t.entryTitle}>
          <h3>
            {t.entryTitle} {current.no}
          </h3>
          <SurveyFields defs={defs} entry={current} onChange={setValue} disabled={submitted} />
          <div className="survey-photos">
            {current.photos.map((p, i) => (
              <figure key={p.path}>
                {thumbs[p.path] ? <img src={thumbs[p.path]} alt={t.photoN(i + 1)} /> : <span>{t.photo}</span>}
                {i === 0 && <figcaption>{t.photoRep.badge}</figcaption>}
              </figure>
            ))}
            <label className="survey-take-photo">
              {t.takePhoto}
              <input type="file" accept="image/*" capture="environment" multiple hidden disabled={submitted} onChange={(e) => void addPhotos(e.target.files)} />
            </label>
          </div>
          <p className="survey-summary">
            {t.summaryCap}: {sizeSummary(current, defs, t.fullArea)}
          </p>
        </section>
      </div>
      <footer className="survey-actions">
        <button type="button" disabled={submitted} onClick={() => saveAndNext()}>
          {t.next}
        </button>
        <button type="button" disabled={!online || pushing || entries.length === 0} onClick={() => void pushArea()}>
          {t.push}
        </button>
        <button type="button" disabled={!online || pushing} title={t.pushAll.hint} onClick={() => void pushAll()}>
          {t.pushAll.label}
        </button>
        {message && (
          <span role="status" className="survey-message">
            {message}
          </span>
        )}
      </footer>
    </div>
  );
}
