// One daily log: date (fixed once stored), weather (typed, chosen or fetched), temperature,
// the workforce, equipment and material rows and the four texts.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { FormDialog, readOnlyBarText } from "./FormDialog";
import { downloadDailyLogPdf } from "./formPdf";
import { RowsEditor } from "./RowsEditor";
import { authorName, newFormDate, printedAuthorName, readOnlyReason } from "./rules";
import { createDailyLog, deleteDailyLog, submitDailyLog, updateDailyLog } from "./service";
import type { DailyLog, DailyLogBody, EquipmentRow, MaterialRow, WorkforceRow } from "./types";
import { fetchSiteWeather, WEATHER_BUSY } from "./weather";

export interface DailyLogDialogProps {
  log: DailyLog | null;
  project: ProjectView;
  meId: string;
  canWrite: boolean;
  onDone: (changed: boolean) => void;
}

const isDuplicate = (failure: unknown): boolean => /duplicate|unique/i.test(failure instanceof Error ? failure.message : String(failure));

export function DailyLogDialog({ log, project, meId, canWrite, onDone }: DailyLogDialogProps) {
  const dictionary = useDictionary();
  const d = dictionary.dailyLog;
  const w = dictionary.weather;
  const [date, setDate] = useState(log?.log_date ?? newFormDate());
  const [weather, setWeather] = useState(log?.weather ?? "");
  const [temperature, setTemperature] = useState(log?.temperature ?? "");
  const [body, setBody] = useState<DailyLogBody>(log?.body ?? {});
  const [tip, setTip] = useState("");
  const [fetching, setFetching] = useState(false);

  const reason = readOnlyReason(log, canWrite, meId);
  const author = log ? authorName(log.author, meId, project.members, dictionary.issues.me) : "";
  const bar = readOnlyBarText(
    reason === "submitted" ? d.submittedLock : reason === "other" ? d.readonlyOther : reason === "noWrite" ? d.noWrite : null,
    author ? d.by(author) : null,
  );
  const readOnly = reason !== null;
  const set = <K extends keyof DailyLogBody>(key: K, value: DailyLogBody[K]) => setBody((b) => ({ ...b, [key]: value }));

  const fillWeather = async () => {
    if (project.lat === null || project.lng === null) {
      setTip(w.noLocation);
      return;
    }
    setFetching(true);
    try {
      const answer = await fetchSiteWeather(supabase, project.lat, project.lng);
      if (answer.configured && answer.weather) {
        setWeather(answer.weather);
        if (answer.temperature) setTemperature(answer.temperature);
      }
      setTip(!answer.configured ? w.notConfigured : answer.weather ? "" : answer.error === WEATHER_BUSY ? w.busy : w.failed);
    } finally {
      setFetching(false);
    }
  };

  const save = async (createdId: string | null): Promise<string> => {
    const fields = { log_date: date, weather: weather.trim() || null, temperature: temperature.trim() || null, body };
    const id = log?.id ?? createdId;
    if (id) {
      await updateDailyLog(supabase, id, fields);
      return id;
    }
    return (await createDailyLog(supabase, project.id, fields)).id;
  };

  const status = log?.status === "submitted" ? d.statusSubmitted : d.statusDraft;
  return (
    <FormDialog
      texts={{ ...d, title: `${d.title} · ${date}` }}
      readOnlyBar={bar}
      stored={log !== null}
      save={save}
      submit={(id) => submitDailyLog(supabase, id)}
      remove={() => deleteDailyLog(supabase, log!.id)}
      pdf={() => downloadDailyLogPdf(dictionary, { date, weather, temperature, authorName: printedAuthorName(log?.author ?? null, project.members), statusLabel: status, body })}
      saveError={(failure) => (isDuplicate(failure) ? d.dupDate : null)}
      onDone={onDone}
    >
      <div className="nv-form__grid">
        <label>{d.date}<input type="date" required value={date} disabled={log !== null} onChange={(e) => setDate(e.target.value)} /></label>
        <label>{d.weather}
          <input list="nv-weather-opts" value={weather} onChange={(e) => setWeather(e.target.value)} />
          <datalist id="nv-weather-opts">{d.weatherOpts.map((o) => <option key={o} value={o} />)}</datalist>
        </label>
        <label>{d.temperature}<input value={temperature} placeholder={d.temperaturePh} onChange={(e) => setTemperature(e.target.value)} /></label>
      </div>
      {!readOnly && (
        <div>
          <ShellButton disabled={fetching} onClick={() => void fillWeather()}>{fetching ? w.fetching : w.auto}</ShellButton>
          {tip && <p className="nv-form__tip" role="status">{tip}</p>}
        </div>
      )}
      <RowsEditor<WorkforceRow>
        legend={d.workforce}
        rows={body.workforce ?? []}
        fields={[{ key: "trade", label: d.trade, placeholder: d.tradePh }, { key: "count", label: d.count_, kind: "number" }]}
        blank={() => ({ trade: "", count: 0 })}
        addLabel={d.addRow}
        removeLabel={d.delete}
        readOnly={readOnly}
        onChange={(rows) => set("workforce", rows)}
      />
      <RowsEditor<EquipmentRow>
        legend={d.equipment}
        rows={body.equipment ?? []}
        fields={[{ key: "name", label: d.equipName }, { key: "count", label: d.equipCount, kind: "number" }]}
        blank={() => ({ name: "", count: 0 })}
        addLabel={d.addRow}
        removeLabel={d.delete}
        readOnly={readOnly}
        onChange={(rows) => set("equipment", rows)}
      />
      <RowsEditor<MaterialRow>
        legend={d.materials}
        rows={body.materials ?? []}
        fields={[{ key: "name", label: d.matName }, { key: "qty", label: d.qty, kind: "number" }, { key: "unit", label: d.unit }]}
        blank={() => ({ name: "", qty: 0, unit: "" })}
        addLabel={d.addRow}
        removeLabel={d.delete}
        readOnly={readOnly}
        onChange={(rows) => set("materials", rows)}
      />
      {(["workToday", "workTomorrow", "notes", "safety"] as const).map((key) => (
        <label key={key}>{d[key]}<textarea rows={3} value={body[key] ?? ""} onChange={(e) => set(key, e.target.value)} /></label>
      ))}
    </FormDialog>
  );
}
