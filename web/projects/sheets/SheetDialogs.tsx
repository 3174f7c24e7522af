// The drawing-sets tab's dialogs: version history, drawing details and merge.
import { useEffect, useState } from "react";
import { Field, ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import { useDictionary } from "../../text/lang";
import { UNSORTED_SET, type SheetVersionEntry, type SheetView, type VersionSetRow } from "../service";
import { FormDialog } from "../FormDialog";
import type { ProjectTabContext } from "../page/tab-context";
import { setLabel, sheetTexts } from "./sheet-texts";

export function VersionHistoryDialog({ ctx, sheet, versionSets, onClose }: { ctx: ProjectTabContext; sheet: SheetView; versionSets: readonly VersionSetRow[]; onClose: () => void }) {
  const text = sheetTexts(ctx.lang);
  const v = useDictionary().version;
  const [versions, setVersions] = useState<SheetVersionEntry[] | null>(null);
  const list = ctx.onListVersions;
  useEffect(() => {
    let live = true;
    list(sheet.sheetNo ?? "").then(
      (rows) => live && setVersions(rows),
      () => live && setVersions([]),
    );
    return () => {
      live = false;
    };
  }, [list, sheet.sheetNo]);
  const open = (entry: SheetVersionEntry) => {
    onClose();
    const match = ctx.project.sheets.find((s) => s.id === entry.id);
    const view: SheetView = match ?? { ...sheet, id: entry.id, versionNo: entry.versionNo, isCurrent: entry.isCurrent, storagePath: entry.storagePath, fileType: entry.fileType ?? sheet.fileType, revision: entry.revision };
    ctx.onOpenSheet(view, { readOnly: !entry.isCurrent });
  };
  const current = versions?.find((entry) => entry.isCurrent) ?? null;
  // The current version opens with its version compare against this earlier one.
  const compareWith = (entry: SheetVersionEntry) => {
    if (!current) return;
    onClose();
    const view = ctx.project.sheets.find((s) => s.id === current.id) ?? { ...sheet, id: current.id, versionNo: current.versionNo, isCurrent: true, storagePath: current.storagePath };
    ctx.onOpenSheet(view, { compareWithSheetId: entry.id });
  };
  return (
    <ShellModal open onClose={onClose} wide>
      <Panel title={`${v.timelineTitle} · ${sheet.name}`} onClose={onClose}>
        {versions === null ? (
          <p className="pj-aside">{text.loading}</p>
        ) : versions.length === 0 ? (
          <p className="pj-aside">{text.noVersions}</p>
        ) : (
          <div className="pj-rows">
            {versions.map((entry) => (
              <div key={entry.id} className="pj-row">
                <button type="button" className="pj-row" style={{ all: "unset", cursor: "pointer", flex: 1 }} onClick={() => open(entry)}>
                  <div className="pj-row pj-row__main">
                    <span className="pj-row__title">
                      v{entry.versionNo} · {entry.isCurrent ? text.currentVersion : v.readonlyBadge}
                      {entry.revision && ` · ${v.revisionLabel} ${entry.revision}`}
                      {entry.versionSetId && ` · ${versionSets.find((s) => s.id === entry.versionSetId)?.name ?? ""}`}
                    </span>
                    <span className="pj-row__sub">
                      {[entry.createdAt ? new Date(entry.createdAt).toLocaleString(ctx.lang === "en" ? "en-GB" : "ko-KR") : "", text.markupCount(entry.markupCount)].filter(Boolean).join(" · ")}
                    </span>
                  </div>
                </button>
                {current && !entry.isCurrent && entry.storagePath && entry.versionNo < current.versionNo && (
                  <ShellButton size="sm" onClick={() => compareWith(entry)}>
                    {text.compareWithCurrent}
                  </ShellButton>
                )}
              </div>
            ))}
          </div>
        )}
      </Panel>
    </ShellModal>
  );
}

type MetaFields = { code: string; discipline: string; floor: string; zone: string };

export function MetadataDialog({ ctx, sheets, onClose }: { ctx: ProjectTabContext; sheets: readonly SheetView[]; onClose: () => void }) {
  const m = useDictionary().tags.sheetMeta;
  const text = sheetTexts(ctx.lang);
  const single = sheets.length === 1 ? sheets[0]! : null;
  const [fields, setFields] = useState<MetaFields>({
    code: single?.code ?? "", discipline: single?.discipline ?? "", floor: single?.floor ?? "", zone: single?.zone ?? "",
  });
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const save = async () => {
    const chosen = Object.fromEntries(
      (Object.entries(fields) as [keyof MetaFields, string][]).filter(([k, value]) => (single || k !== "code") && value.trim() !== "").map(([k, value]) => [k, value.trim()]),
    );
    if (Object.keys(chosen).length === 0) return setError(m.noFields);
    setBusy(true);
    let failed = 0;
    let lastError = "";
    for (const sheet of sheets) {
      try {
        await ctx.onUpdateSheetMeta(sheet.id, chosen);
      } catch (failure) {
        failed += 1;
        lastError = failure instanceof Error ? failure.message : "";
      }
    }
    setBusy(false);
    if (failed === 0) return onClose();
    setError(single ? lastError || text.saveFailed : m.saveErrPartial(failed));
  };
  const field = (key: keyof MetaFields, label: string, placeholder: string) => (
    <Field label={label}>
      <ShellInput aria-label={label} placeholder={placeholder} value={fields[key]} onChange={(e) => setFields((f) => ({ ...f, [key]: e.target.value }))} />
    </Field>
  );
  return (
    <FormDialog open title={single ? m.title : m.bulkTitle(sheets.length)} submitLabel={m.save} cancelLabel={m.cancel} busy={busy} error={error} onClose={onClose} onSubmit={() => void save()}>
      {!single && <p className="pj-form__note">{m.bulkHint}</p>}
      {single && field("code", m.code, m.codePh)}
      {field("discipline", m.discipline, m.disciplinePh)}
      {field("floor", m.floor, m.floorPh)}
      {field("zone", m.zone, m.zonePh)}
    </FormDialog>
  );
}

export function MergeDialog({ ctx, sheetIds, onClose }: { ctx: ProjectTabContext; sheetIds: readonly string[]; onClose: () => void }) {
  const { t, project } = ctx;
  const text = sheetTexts(ctx.lang);
  const [name, setName] = useState("");
  const [setName_, setSetName] = useState(project.sets[0] ?? UNSORTED_SET);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const merge = async () => {
    setBusy(true);
    setError("");
    try {
      await ctx.onMergeSheets(project.id, sheetIds, name.trim(), setName_);
      onClose();
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || t("sh_err_merge"));
    } finally {
      setBusy(false);
    }
  };
  const sets = project.sets.length > 0 ? project.sets : [UNSORTED_SET];
  return (
    <FormDialog open title={t("pj_merge_t")} submitLabel={busy ? t("pj_merge_busy") : t("pj_merge_btn")} cancelLabel={t("d_cancel")} canSubmit={name.trim() !== "" && sheetIds.length >= 2} busy={busy} error={error} onClose={onClose} onSubmit={() => void merge()}>
      <p className="pj-form__note">{text.mergeSelected(sheetIds.length)}</p>
      <Field label={t("pj_merge_name")}>
        <ShellInput autoFocus aria-label={t("pj_merge_name")} placeholder={t("pj_merge_name_ph")} value={name} onChange={(e) => setName(e.target.value)} />
      </Field>
      <Field label={t("pj_merge_set")}>
        <ShellSelect value={setName_} onChange={setSetName} label={t("pj_merge_set")} options={sets.map((s) => ({ value: s, label: setLabel(s, t) }))} />
      </Field>
    </FormDialog>
  );
}
