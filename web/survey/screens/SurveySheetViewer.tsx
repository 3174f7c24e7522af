// The way into the survey screen for one sheet: the round (given, or chosen from memory and
// the server), the sheet's file (the offline pin copy first), the field set in the background.
import { useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagWarn } from "../../core/diag/log";
import { getOfflinePinStore } from "../../markups/offline/pinStore";
import { mimeForFileType } from "../../projects/service/file-types";
import { downloadSheetFile } from "../../projects/service/sheet-files";
import type { ProjectView, SheetView } from "../../projects/service/types";
import { useDictionary } from "../../text";
import { readDraftEntries } from "../store/drafts";
import { loadSurveyFieldSet, type LoadedFieldSet } from "../fieldSet";
import { derivedEntryId } from "../model";
import { loadRememberedSurveyRound, pickSurveyRound, readSurveyRounds, rememberSurveyRound, surveyRoundOptions, type RoundKey, type SurveyRound } from "../rounds";
import { draftPrefixOf, openSurveyStore } from "../store/offlineStore";
import { SurveyScreen } from "./SurveyScreen";

export interface SurveySheetViewerProps {
  project: Pick<ProjectView, "id" | "name" | "orgId">;
  sheet: Pick<SheetView, "id" | "name" | "storagePath" | "fileType" | "pageCount" | "floor">;
  online: boolean;
  onClose: () => void;
  /** Undefined: the remembered round, checked against the server's rounds when online. */
  surveyId?: RoundKey;
}

interface ResolvedRound {
  key: RoundKey;
  round: SurveyRound | null;
  /** The list could not be read now: the remembered round stands. */
  unread: boolean;
}

/**
 * The round to open: the given one, else the remembered one checked against the rounds. The
 * choice is remembered, so that offline (rounds as last read) the same round opens as online.
 */
async function resolveRound(projectId: string, online: boolean, given: RoundKey | undefined): Promise<ResolvedRound> {
  const { rounds, read } = await readSurveyRounds(online ? supabase : null, projectId);
  const remembered = loadRememberedSurveyRound(projectId);
  const unread = online && !read;
  if (given !== undefined) return { key: given, round: rounds.find((r) => r.id === given) ?? null, unread };
  const key = unread && remembered !== undefined ? remembered : pickSurveyRound(surveyRoundOptions(rounds, true), remembered);
  if (read) rememberSurveyRound(projectId, key);
  return { key, round: rounds.find((r) => r.id === key) ?? null, unread };
}

async function sheetFile(sheet: SurveySheetViewerProps["sheet"], online: boolean): Promise<File | null> {
  try {
    const pins = await getOfflinePinStore();
    if (pins && (await pins.isPinComplete(sheet.id))) {
      const bytes = await pins.getCachedPdf(sheet.id);
      if (bytes) {
        const { mime, ext } = mimeForFileType(sheet.fileType);
        return new File([bytes as BlobPart], `${sheet.name}.${ext}`, { type: mime });
      }
    }
    return online ? await downloadSheetFile(supabase, sheet) : null;
  } catch (error) {
    diagWarn("survey", "도면 파일을 못 가져옴 — 위치 없이 기록만 가능", { reason: String(error) });
    return null;
  }
}

/** Logs the draft values the current field set would no longer show. */
async function checkDraftKeys(projectId: string, sheetId: string, loaded: LoadedFieldSet): Promise<void> {
  const store = await openSurveyStore();
  const fields = new Set(loaded.set.defs.map((d) => d.fieldKey));
  const missing = new Set<string>();
  let entries = 0;
  const areas = new Set<string>();
  for (const { key, draft } of await store.listAll()) {
    if (!key.startsWith(draftPrefixOf(projectId, sheetId))) continue;
    for (const e of readDraftEntries(draft, loaded.set.defs, (no) => derivedEntryId(projectId, sheetId, draft.area, no))) {
      const gone = Object.keys(e.values).filter((k) => !fields.has(k));
      if (!gone.length) continue;
      gone.forEach((k) => missing.add(k));
      entries += 1;
      areas.add(draft.area);
    }
  }
  if (missing.size)
    diagWarn("survey", "초안에 있는 키가 지금 세트에 없다 — 그 값은 화면에서 사라진다", {
      keys: [...missing].slice(0, 12),
      count: missing.size,
      entries,
      areas: [...areas],
      source: loaded.source,
    });
}

export function SurveySheetViewer({ project, sheet, online, onClose, surveyId }: SurveySheetViewerProps) {
  const t = useDictionary().mobile.survey;
  const [ready, setReady] = useState<{ key: RoundKey; title: string; file: File | null; unread: boolean } | null>(null);
  const [fieldSet, setFieldSet] = useState<LoadedFieldSet | null>(null);

  // The round and the file are chosen once: a change of connection never reopens the survey.
  const onlineNow = useRef(online);
  onlineNow.current = online;
  useEffect(() => {
    let live = true;
    const at = onlineNow.current;
    void Promise.all([resolveRound(project.id, at, surveyId), sheetFile(sheet, at)]).then(([{ key, round, unread }, file]) => {
      if (live) setReady({ key, file, unread, title: round?.name ? `${project.name} · ${round.name}` : project.name });
    });
    return () => {
      live = false;
    };
  }, [project.id, project.name, sheet, surveyId]);

  // The field set is read again when the connection returns, unless the server's is shown.
  const fromServer = fieldSet?.source === "server";
  useEffect(() => {
    if (fromServer) return;
    let live = true;
    void loadSurveyFieldSet(online ? supabase : null, project.orgId).then((loaded) => {
      if (!live) return;
      setFieldSet(loaded);
      void checkDraftKeys(project.id, sheet.id, loaded);
    });
    return () => {
      live = false;
    };
  }, [project.id, project.orgId, sheet.id, online, fromServer]);

  if (!ready) return <p className="survey-loading">{t.loading}</p>;
  const fallback = fieldSet?.source === "fallback" || fieldSet?.source === "error";
  const notice = [ready.unread ? t.roundsUnread : null, fallback ? t.fallbackDefs : null].filter(Boolean).join(" · ") || null;
  return (
    <SurveyScreen
      key={`${sheet.id}|${ready.key ?? "-"}`}
      file={ready.file}
      sheetId={sheet.id}
      projectId={project.id}
      orgId={project.orgId}
      {...(fieldSet ? { set: fieldSet.set } : {})}
      online={online}
      onClose={onClose}
      sheetFloor={sheet.floor}
      title={ready.title}
      fileName={sheet.name}
      surveyId={ready.key}
      notice={notice}
    />
  );
}
