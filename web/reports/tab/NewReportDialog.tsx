// The new-report dialog: a kind, its period or chapters or template, and the title; creating
// gathers the snapshot once and hands the new row back.
import { useEffect, useId, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { checkCsvTableSize, CsvTableError, readCsvTable } from "../../core/csv";
import { formatLocalDate } from "../../core/local-date";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import { ShellFilePicker } from "../../core/ui/shell/ShellPickers";
import type { ProjectView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { requestReportSummary } from "../ai";
import type { CalcTable } from "../sections/types";
import { createFinalReport, createPeriodReport, createTemplateReport, FINAL_CHAPTERS, type ProjectReport, type ReportType } from "../service";
import { defaultPeriod, defaultPeriodTitle, kindLabel } from "./kinds";
import { loadTemplateOptions, type TemplateOption } from "./templateOptions";
import { useReportAction } from "./useReportAction";
import { useSurveyRounds } from "./useSurveyRounds";

export interface NewReportDialogProps {
  project: ProjectView;
  initialKind?: ReportType;
  onCreated: (report: ProjectReport) => void;
  onClose: () => void;
}

interface PanelState {
  start: string;
  end: string;
  chapters: string[];
  templateId: string;
  issueDate: string;
  submitDate: string;
  inputs: Record<string, string>;
  calc: Record<string, CalcTable>;
}

function freshPanel(kind: ReportType): PanelState {
  const period = defaultPeriod(kind === "monthly" ? "monthly" : "weekly");
  return { ...period, chapters: [...FINAL_CHAPTERS], templateId: "", issueDate: formatLocalDate(), submitDate: "", inputs: {}, calc: {} };
}

export function NewReportDialog({ project, initialKind = "weekly", onCreated, onClose }: NewReportDialogProps) {
  const l = useDictionary().report;
  const formId = useId();
  const [kind, setKind] = useState<ReportType>(initialKind);
  const [panels, setPanels] = useState<Record<ReportType, PanelState>>(() => ({
    weekly: freshPanel("weekly"), monthly: freshPanel("monthly"), final: freshPanel("final"), template: freshPanel("template"),
  }));
  const [title, setTitle] = useState("");
  const [templates, setTemplates] = useState<TemplateOption[]>([]);
  const { busy, error, setError, run } = useReportAction();
  const panel = panels[kind];
  const rounds = useSurveyRounds(project.id);
  const patch = (change: Partial<PanelState>) => setPanels((all) => ({ ...all, [kind]: { ...all[kind], ...change } }));

  useEffect(() => {
    if (!supabase) return;
    let live = true;
    loadTemplateOptions(supabase, project.orgId, l)
      .then((options) => {
        if (!live) return;
        setTemplates(options);
        const survey = options.filter((o) => o.usesSurvey);
        if (survey.length === 1) setPanels((all) => ({ ...all, template: { ...all.template, templateId: survey[0]!.template.id } }));
      })
      .catch((failure: unknown) => console.warn("[reportsApi] 요청 실패", failure));
    return () => {
      live = false;
    };
  }, [project.orgId, l]);

  const chosen = templates.find((o) => o.template.id === panels.template.templateId) ?? null;
  const kinds: ReportType[] = templates.length > 0 ? ["weekly", "monthly", "final", "template"] : ["weekly", "monthly", "final"];
  const defaultTitle = useMemo(() => {
    if (kind === "final") return l.defaultTitleFinal(project.name);
    if (kind === "template") return chosen ? `${project.name} ${chosen.template.name}` : l.tplPickPh;
    return defaultPeriodTitle(kind, panel.start, panel.end, l);
  }, [kind, panel.start, panel.end, chosen, project.name, l]);
  const periodOk = panel.start !== "" && panel.end !== "" && panel.end >= panel.start;
  const ready =
    kind === "final" ? panel.chapters.length > 0 : kind === "template" ? chosen !== null && periodOk : periodOk;

  const choose = (next: ReportType) => {
    setKind(next);
    if (next === kind) setPanels((all) => ({ ...all, [next]: freshPanel(next) }));
  };

  const readCalc = async (sectionTitle: string, file: File | undefined) => {
    if (!file) return;
    try {
      checkCsvTableSize(file.size);
      const table = readCsvTable(new Uint8Array(await file.arrayBuffer()));
      patch({ calc: { ...panel.calc, [sectionTitle]: { ...table, fileName: file.name } } });
    } catch (failure) {
      if (!(failure instanceof CsvTableError)) throw failure;
      const f = failure.failure;
      setError(f.kind === "tooBig" ? l.csvTooBig(f.megabytes) : f.kind === "encoding" ? l.csvEncoding : l.csvEmpty);
    }
  };

  const create = () =>
    run(async () => {
      const name = title.trim() || defaultTitle;
      const details = { name: project.name, site: project.site, client: project.client, code: project.code };
      let report: ProjectReport;
      if (kind === "final") report = await createFinalReport(supabase, project.id, name, details, panel.chapters);
      else if (kind === "template") {
        report = await createTemplateReport(supabase, {
          projectId: project.id,
          title: name,
          project: details,
          template: chosen!.template,
          inputs: panel.inputs,
          labels: l,
          calcTables: panel.calc,
          periodStart: panel.start,
          periodEnd: panel.end,
          issueDate: panel.issueDate || null,
          submitDate: panel.submitDate || null,
          surveyId: rounds.round,
        });
        if (supabase) void requestReportSummary(supabase, report.id).catch(() => undefined);
      } else report = await createPeriodReport(supabase, project.id, name, panel.start, panel.end, kind);
      onCreated(report);
    });

  const sections = chosen?.template.sections ?? [];
  return (
    <ShellDialog
      wide
      className="nv-form-dialog"
      title={l.formTitle}
      onClose={() => (busy ? undefined : onClose())}
      footer={
        <>
          <ShellButton variant="ghost" disabled={busy} onClick={onClose}>{l.cancel}</ShellButton>
          <ShellButton variant="primary" type="submit" form={formId} disabled={!ready || busy} busy={busy}>{l.create}</ShellButton>
        </>
      }
    >
      <form id={formId} className="nv-form" onSubmit={(e) => { e.preventDefault(); if (ready && !busy) void create(); }}>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <div className="nv-report-kinds" role="group">
          {kinds.map((k) => (
            <ShellButton key={k} variant={k === kind ? "primary" : "secondary"} aria-pressed={k === kind} onClick={() => choose(k)}>{kindLabel(k, l)}</ShellButton>
          ))}
        </div>
        <fieldset className="nv-form__body" disabled={busy}>
          {kind === "final" ? (
            <fieldset className="nv-report-chapters">
              <legend>{l.fSections}</legend>
              {FINAL_CHAPTERS.map((c) => (
                <label key={c}>
                  <input type="checkbox" checked={panel.chapters.includes(c)} onChange={(e) => patch({ chapters: e.target.checked ? FINAL_CHAPTERS.filter((x) => x === c || panel.chapters.includes(x)) : panel.chapters.filter((x) => x !== c) })} />
                  {l.sectionLabel(c)}
                </label>
              ))}
            </fieldset>
          ) : (
            <>
              {kind === "template" && (
                <label>
                  {l.tplPick}
                  <select value={panel.templateId} onChange={(e) => patch({ templateId: e.target.value, inputs: {}, calc: {} })}>
                    <option value="">{l.tplPickPh}</option>
                    {templates.map((o) => <option key={o.template.id} value={o.template.id}>{o.label}</option>)}
                  </select>
                </label>
              )}
              <div className="nv-form__row">
                <label>{kind === "template" ? l.tplPeriodStart : l.fStart}<input type="date" value={panel.start} onChange={(e) => patch({ start: e.target.value })} /></label>
                <label>{kind === "template" ? l.tplPeriodEnd : l.fEnd}<input type="date" value={panel.end} onChange={(e) => patch({ end: e.target.value })} /></label>
              </div>
              {kind === "template" && !periodOk && <p className="rec-note">{l.tplPeriodMissing}</p>}
            </>
          )}
          {kind === "template" && chosen && (
            <>
              <div className="nv-form__row">
                <label>{l.tplIssueDate}<input type="date" value={panel.issueDate} onChange={(e) => patch({ issueDate: e.target.value })} /></label>
                <label>{l.tplSubmitDate}<input type="date" value={panel.submitDate} onChange={(e) => patch({ submitDate: e.target.value })} /></label>
              </div>
              {chosen.usesSurvey && rounds.options.length > 1 && (
                <label>
                  {l.tplRound}
                  <select value={rounds.round ?? ""} onChange={(e) => rounds.choose(e.target.value || null)}>
                    {rounds.options.map((o) => <option key={o.key ?? ""} value={o.key ?? ""}>{o.name ?? l.tplRoundLegacy}</option>)}
                  </select>
                  <small className="rec-muted">{l.tplRoundHint}</small>
                </label>
              )}
              {!chosen.usesSurvey && rounds.entries > 0 && <p className="rec-note">{l.tplSurveyUnbound(rounds.entries)}</p>}
              {sections.filter((s) => s.kind === "input").map((s) => (
                <label key={s.title}>
                  {s.prompt ? `${s.title} — ${s.prompt}` : s.title}
                  {s.title.includes("5.1.1") && <small className="rec-muted">{l.tplAutoFillSoon}</small>}
                  <textarea rows={2} value={panel.inputs[s.title] ?? ""} onChange={(e) => patch({ inputs: { ...panel.inputs, [s.title]: e.target.value } })} />
                </label>
              ))}
              {sections.filter((s) => s.kind === "calc").map((s) => {
                const table = panel.calc[s.title];
                return (
                  <div key={s.title} className="nv-report-calc">
                    <span>{`${s.title} — ${l.tplCalcUpload}`}</span>
                    <ShellFilePicker
                      accept=".csv,text/csv"
                      aria-label={`${s.title} — ${l.tplCalcUpload}`}
                      fileName={table?.fileName ?? null}
                      onFiles={([file]) => void readCalc(s.title, file)}
                    />
                    {table && table.totalRows > table.rows.length && <p className="rec-note">{l.tplCalcTruncated(table.rows.length, table.totalRows)}</p>}
                    {table && (
                      <ShellButton size="sm" variant="ghost" onClick={() => { const { [s.title]: _gone, ...rest } = panel.calc; patch({ calc: rest }); }}>{l.tplCalcRemove}</ShellButton>
                    )}
                  </div>
                );
              })}
            </>
          )}
          <label>
            {l.fTitle}
            <input value={title} placeholder={defaultTitle} onChange={(e) => setTitle(e.target.value)} maxLength={300} />
          </label>
          <p className="rec-muted">{kind === "final" ? l.formNoteFinal : kind === "template" ? l.tplFormNote : l.formNote}</p>
        </fieldset>
      </form>
    </ShellDialog>
  );
}
