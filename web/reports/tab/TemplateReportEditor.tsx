// A template report as a page: the gate, the section navigator, the chosen section's text or
// table editor, the side panel (state, origin, evidence, confirmation, AI redraft) and the
// shared actions. Every edit goes through the compare-and-swap save.
import { useEffect, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { retryChunkImport } from "../../core/chunkImport";
import { useToast } from "../../core/feedback/toast";
import { formatLocalTime } from "../../core/local-date";
import { useUnsavedChangesGuard } from "../../core/unsaved-changes";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectView } from "../../projects/service";
import { useDictionary, useLang } from "../../text/lang";
import { requestSectionDraft } from "../ai";
import { ReportDocPane } from "../docpane/ReportDocPane";
import { SECTION_GLYPHS, sectionState, unconfirmedCount } from "../sections/fill";
import { photoColumnOf } from "../sections/photoColumn";
import type { FilledSection, SectionTable } from "../sections/types";
import { saveReportData, type ProjectReport } from "../service";
import { fetchTemplateSections, listTemplateParts } from "../templates/service";
import type { TemplatePart, TemplateSection } from "../templates/types";
import { navGroups, type NavGroup } from "./navGroups";
import { statusLabel } from "./kinds";
import type { Notice } from "./officeFiles";
import { MissingMapsNotice, type MissingMaps } from "./MissingMapsNotice";
import { ReportFooter } from "./ReportFooter";
import { useSectionDrafts } from "./sectionDrafts";
import { useReportAction } from "./useReportAction";

export interface TemplateReportEditorProps {
  report: ProjectReport;
  project: ProjectView;
  meId: string;
  canWrite: boolean;
  onChanged: (report: ProjectReport | null) => void;
  onClose: () => void;
}


const changedCells = (a: SectionTable, b: SectionTable): number =>
  b.rows.reduce((n, row, r) => n + row.filter((cell, c) => cell !== (a.rows[r]?.[c] ?? "")).length, 0);

export function TemplateReportEditor({ report, project, meId, canWrite, onChanged, onClose }: TemplateReportEditorProps) {
  const l = useDictionary().report;
  const { lang } = useLang();
  const toast = useToast();
  const action = useReportAction();
  const { busy, error, run } = action;
  const filled = useMemo(() => (Array.isArray(report.data.filled) ? (report.data.filled as FilledSection[]) : []), [report.data]);
  const [selected, setSelected] = useState<string | null>(filled.find((s) => s.kind !== "fixed")?.title ?? null);
  const { drafts, put: putDraft, drop: dropDraft } = useSectionDrafts(report.status === "published");
  const [feedback, setFeedback] = useState("");
  const [previous, setPrevious] = useState<Record<string, string>>({});
  const [missingMaps, setMissingMaps] = useState<MissingMaps | null>(null);
  const writable = canWrite && report.status !== "published";
  const dirty = Object.keys(drafts).length > 0;
  useUnsavedChangesGuard(dirty);
  const [layout, setLayout] = useState<{ sections: TemplateSection[]; parts: TemplatePart[]; loaded?: boolean }>({ sections: [], parts: [] });
  useEffect(() => {
    if (!supabase || !report.template_id) return;
    let live = true;
    const id = report.template_id;
    Promise.all([fetchTemplateSections(supabase, id), listTemplateParts(supabase, id)])
      .then(([sections, parts]) => live && setLayout({ sections, parts, loaded: true }))
      .catch((failure: unknown) => console.warn("[reportsApi] 요청 실패", failure));
    return () => {
      live = false;
    };
  }, [report.template_id]);
  const groups: NavGroup[] = useMemo(() => navGroups(filled, layout.sections, layout.parts), [filled, layout]);
  const partFiles = useMemo(() => layout.parts.filter((p) => p.storage_path), [layout.parts]);
  const [partId, setPartId] = useState<string | null>(null);
  const shownPart = partId ?? (partFiles.find((p) => p.format === "hwp" || p.format === "hwpx") ?? partFiles[0])?.id ?? null;

  const section = filled.find((s) => s.title === selected) ?? null;
  const draft = section ? drafts[section.title] : undefined;
  const nonFixed = filled.filter((s) => s.kind !== "fixed").length;
  const open = unconfirmedCount(filled);

  const save = (title: string, change: (s: FilledSection) => FilledSection, toastText?: string) =>
    run(async () => {
      const data = await saveReportData(supabase, report.id, (d) => ({
        ...d,
        filled: (Array.isArray(d.filled) ? (d.filled as FilledSection[]) : []).map((s) => (s.title === title ? change(s) : s)),
      }));
      dropDraft(title);
      if (toastText) toast.success(toastText);
      onChanged({ ...report, data });
    });

  const confirmSection = (s: FilledSection, confirmed: boolean) =>
    save(s.title, (x) => {
      const { confirmedAt: _at, confirmedBy: _by, ...rest } = x;
      return confirmed ? { ...rest, confirmed: true, confirmedBy: meId, confirmedAt: new Date().toISOString() } : { ...rest, confirmed: false };
    });

  const redraft = (s: FilledSection) =>
    run(async () => {
      if (!supabase) return;
      setPrevious((p) => ({ ...p, [s.title]: s.text }));
      const { text } = await requestSectionDraft(supabase, report.id, s.title, feedback.trim() || undefined);
      dropDraft(s.title);
      // Without an outside model the proxy may give back nothing, or the text as it was.
      if (text.trim() === "" || text.trim() === s.text.trim()) toast.info(l.tplRegenNothing);
      else toast.success(l.tplRegenOk);
      onChanged(null);
    });

  // The office writers are loaded on first use.
  const files = (make: (module: typeof import("./officeFiles"), client: NonNullable<typeof supabase>) => Promise<Notice[]>) =>
    run(async () => {
      if (!supabase) return;
      setMissingMaps(null);
      for (const notice of await make(await retryChunkImport(() => import("./officeFiles")), supabase)) {
        toast[notice.variant](notice.text);
        if (notice.missingMaps) setMissingMaps({ message: notice.text, maps: notice.missingMaps });
      }
    });
  const fileButtons = supabase && (
    <>
      <ShellButton disabled={busy} onClick={() => void files((m, c) => m.downloadOfficeForms(c, report, l))}>{l.tplOfficeBtn}</ShellButton>
      <ShellButton disabled={busy} onClick={() => void files((m, c) => m.downloadSubmissionPdf(c, report, project.name, l))}>{l.tplAssembleBtn}</ShellButton>
      <ShellButton disabled={busy} onClick={() => void files((m, c) => m.downloadReportDocx(c, report, project.name, l))}>{l.docx}</ShellButton>
    </>
  );

  const tableReadOnly = !section?.table ? null : section.kind === "calc" ? l.tplTableCalcRo : report.status === "published" ? l.tplTablePublishedRo : !canWrite ? l.tplTableNoWrite : null;
  const table = draft?.table ?? section?.table;
  const photoColumn = table && section?.photos?.some((p) => p !== null) ? photoColumnOf(table.head, table.rows, (r) => !!section.photos?.[r]) : -1;

  return (
    <section className="nv-tpl-editor">
      <header className="nv-report-detail__head">
        <ShellButton variant="ghost" onClick={onClose}>{l.close}</ShellButton>
        <h2>{report.title}</h2>
        <span className="rec-muted">{`${statusLabel(report.status, l)} · ${report.period_start ?? ""} ~ ${report.period_end ?? ""}`}</span>
      </header>
      {open > 0 && <p className="nv-tpl-gate" role="status">{l.tplGateTitle(open, nonFixed)}</p>}
      {missingMaps && <MissingMapsNotice missing={missingMaps} />}
      {error && <p className="rec-error" role="alert">{error}</p>}
      <div className="nv-tpl-editor__cols">
        <nav className="nv-tpl-nav" aria-label={l.tplNavLabel}>
          {groups.map((group, g) => (
            <div key={group.part?.id ?? `rest-${g}`}>
              {groups.length > 1 && <h4>{group.part?.name ?? l.tplNavEtc}</h4>}
              <ul>
                {group.sections.map((s) => {
                  const state = sectionState(s);
                  return (
                    <li key={s.title}>
                      <button
                        type="button"
                        aria-current={s.title === selected}
                        onClick={() => {
                          setSelected(s.title === selected ? null : s.title);
                          if (group.part) setPartId(group.part.id);
                        }}
                      >
                        <span aria-hidden="true">{SECTION_GLYPHS[state]}</span>
                        <span className="nv-sr-only">{l.tplSecState(state)}</span> {s.title}
                      </button>
                    </li>
                  );
                })}
              </ul>
            </div>
          ))}
        </nav>
        <div className="nv-tpl-doc">
          {supabase && layout.loaded && (
            <ReportDocPane
              client={supabase}
              report={report}
              parts={partFiles}
              sections={layout.sections}
              partId={shownPart}
              onPart={setPartId}
              focused={selected}
              onFocus={setSelected}
              writable={writable}
              onChanged={onChanged}
            />
          )}
          {!section ? (
            <p className="rec-muted">{l.tplSideHint}</p>
          ) : (
            <>
              <h3>{section.title}</h3>
              {section.table ? (
                <>
                  <h4>{l.tplTableTitle}</h4>
                  {tableReadOnly ? <p className="rec-note">{tableReadOnly}</p> : <p className="rec-muted">{l.tplTableHint}</p>}
                  <p>{section.text}</p>
                  <div className="nv-tpl-table">
                    <table className="rec-table">
                      <thead><tr>{table!.head.map((h, i) => <th key={i}>{h}</th>)}</tr></thead>
                      <tbody>
                        {table!.rows.map((row, r) => (
                          <tr key={r}>
                            {row.map((cell, c) => (
                              <td key={c} colSpan={row.length === 1 ? table!.head.length : undefined}>
                                {c === photoColumn && section.photos?.[r] ? l.tplTablePhotoCell : tableReadOnly ? cell : (
                                  <input
                                    aria-label={`${table!.head[c] ?? ""} ${r + 1}`}
                                    value={cell}
                                    onChange={(e) => {
                                      const rows = table!.rows.map((x, i) => (i === r ? x.map((y, j) => (j === c ? e.target.value : y)) : x));
                                      putDraft(section.title, { table: { head: table!.head, rows } });
                                    }}
                                  />
                                )}
                              </td>
                            ))}
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  </div>
                  {!tableReadOnly && draft?.table && (
                    <ShellButton
                      variant="primary"
                      disabled={busy}
                      onClick={() => {
                        const edited = draft.table!;
                        void save(section.title, (s) => ({ ...s, table: edited, tableEdited: { at: new Date().toISOString(), cells: changedCells(s.table ?? edited, edited) } }), l.tplTableSavedOk);
                      }}
                    >
                      {l.tplDocEditSave}
                    </ShellButton>
                  )}
                </>
              ) : section.kind === "fixed" || section.photos ? (
                <p className="nv-tpl-text">{section.text}</p>
              ) : (
                <>
                  <textarea
                    aria-label={section.title}
                    rows={8}
                    value={draft?.text ?? section.text}
                    readOnly={!writable}
                    placeholder={l.tplAiSectionPh}
                    onChange={(e) => putDraft(section.title, { text: e.target.value })}
                  />
                  {writable && (
                    <div className="nv-form__row">
                      <p className="rec-muted">{l.tplDocEditHint}</p>
                      <ShellButton disabled={busy || draft?.text === undefined} onClick={() => dropDraft(section.title)}>{l.tplDocEditCancel}</ShellButton>
                      <ShellButton variant="primary" disabled={busy || draft?.text === undefined} onClick={() => void save(section.title, (s) => ({ ...s, text: draft!.text! }), l.tplDocSavedOk)}>{l.tplDocEditSave}</ShellButton>
                    </div>
                  )}
                </>
              )}
            </>
          )}
        </div>
        <aside className="nv-tpl-side">
          {section ? (
            <>
              <h3>{section.title}</h3>
              <p>{`${SECTION_GLYPHS[sectionState(section)]} ${l.tplSecState(sectionState(section))}`}</p>
              {writable && section.kind !== "fixed" && (
                section.confirmed ? (
                  <ShellButton disabled={busy} onClick={() => void confirmSection(section, false)}>{l.tplUnconfirmBtn}</ShellButton>
                ) : (
                  <ShellButton variant="primary" disabled={busy || draft !== undefined} onClick={() => void confirmSection(section, true)}>{l.tplConfirmBtn}</ShellButton>
                )
              )}
              <dl>
                <dt>{l.tplSideOrigin}</dt>
                <dd>{l.tplOriginLabel(section.origin ?? section.kind)}</dd>
                {section.tableEdited && <dd>{l.tplTableEdited(section.tableEdited.cells, formatLocalTime(section.tableEdited.at, lang))}</dd>}
                {section.confirmedAt && (<><dt>{l.tplSideConfirmedAt}</dt><dd>{formatLocalTime(section.confirmedAt, lang, true)}</dd></>)}
                <dt>{l.tplSideEvidence}</dt>
                <dd>{l.tplSideEvidenceN(section.evidence?.length ?? 0)}</dd>
                {section.photos && (<><dt>{l.tplSidePhotos}</dt><dd>{l.tplAlbumStats(section.photos.filter((p) => p !== null).length)}</dd></>)}
                {section.prompt && (<><dt>{l.tplInsPrompt}</dt><dd>{section.prompt}</dd></>)}
              </dl>
              {writable && section.kind === "ai" && (
                <div className="nv-tpl-regen">
                  <label>
                    {l.tplRegenLabel}
                    <textarea rows={2} value={feedback} placeholder={l.tplRegenFbPh} onChange={(e) => setFeedback(e.target.value)} />
                  </label>
                  <ShellButton variant="ai" disabled={busy} onClick={() => void redraft(section)}>{l.tplRegenBtn}</ShellButton>
                  {previous[section.title] !== undefined && (
                    <ShellButton
                      title={l.tplRegenRestoreHint}
                      disabled={busy}
                      onClick={() => void save(section.title, (s) => ({ ...s, text: previous[section.title]! }), l.tplRegenRestoreOk)}
                    >
                      {l.tplRegenRestore}
                    </ShellButton>
                  )}
                </div>
              )}
            </>
          ) : (
            <p className="rec-muted">{l.tplSideHint}</p>
          )}
        </aside>
      </div>
      <ReportFooter report={report} project={project} meId={meId} canWrite={canWrite} action={action} extra={fileButtons} onChanged={(closed) => (closed ? onClose() : onChanged(null))} />
    </section>
  );
}
