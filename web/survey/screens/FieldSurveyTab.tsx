// The project's field survey tab: round cards, a new round (optionally carrying the last one
// over), and a round's five steps from floor drawings to the saved report.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { FloorSplitDialog, type FloorSplitSubmission } from "../../projects/floor-split/FloorSplitDialog";
import { floorLabelEn, floorLabelKo, parseFloorCodes } from "../../projects/floors";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import type { SheetView } from "../../projects/service/types";
import { listProjectReports, type ProjectReport } from "../../reports/service";
import { readyTemplatesByOrg, usesExteriorSurvey } from "../../reports/tab/templateOptions";
import { fillPlaceholders } from "../../text";
import { countText } from "../../text/translator";
import { cardNextStep, floorSheetsOf, reportRound, roundCards, roundSteps, sheetDamages, STEP_KEYS, storeReportIntent, type RoundCard } from "../roundsHome";
import {
  copySurveyRound,
  countSurveyEntriesByRound,
  defaultRoundName,
  EMPTY_SURVEY_COUNTS,
  hasUnassignedSurveyLogs,
  listSurveyRounds,
  loadSurveyEntryCounts,
  loadSurveySheetLinks,
  rememberSurveyRound,
  sheetsOfSurveyRound,
  type RoundKey,
  type SurveyEntryCounts,
  type SurveyRound,
  type SurveySheetLinks,
} from "../rounds";
import { SurveySheetViewer } from "./SurveySheetViewer";

interface HomeData {
  rounds: SurveyRound[];
  legacy: boolean;
  links: SurveySheetLinks;
  damages: Map<RoundKey, number>;
  reports: ProjectReport[];
  canReport: boolean;
}

/** Whether a ready template of the user's organisations (the project's own when it has one) reads the exterior survey. */
async function hasSurveyTemplate(orgId: string | null): Promise<boolean> {
  if (!supabase) return false;
  try {
    return (await readyTemplatesByOrg(supabase, orgId)).some(({ templates }) => templates.some(usesExteriorSurvey));
  } catch {
    return false;
  }
}

async function loadHome(projectId: string, orgId: string | null): Promise<HomeData> {
  const [rounds, legacy, links, damages] = await Promise.all([
    listSurveyRounds(supabase, projectId),
    hasUnassignedSurveyLogs(supabase, projectId),
    loadSurveySheetLinks(supabase, projectId),
    countSurveyEntriesByRound(supabase, projectId),
  ]).catch(() => [[], true, { bySurvey: new Map(), uploaded: new Set<string>() }, new Map()] as const);
  const [reports, canReport] = await Promise.all([
    listProjectReports(supabase, projectId).then((list) => list.filter((r) => r.report_type === "template")).catch(() => [] as ProjectReport[]),
    hasSurveyTemplate(orgId),
  ]);
  return { rounds: [...rounds], legacy, links, damages: new Map(damages), reports, canReport };
}

export function FieldSurveyTab(ctx: ProjectTabContext) {
  const { project, t, lang } = ctx;
  const [data, setData] = useState<HomeData | null>(null);
  const [open, setOpen] = useState<RoundCard | null>(null);
  const [reload, setReload] = useState(0);
  // What a copy carried over, shown in the round it opened.
  const [copied, setCopied] = useState<string | null>(null);
  const sheetsKey = project.sheets.map((s) => s.id).join(",");

  useEffect(() => {
    let live = true;
    void loadHome(project.id, project.orgId).then((d) => live && setData(d));
    return () => {
      live = false;
    };
  }, [project.id, project.orgId, sheetsKey, reload]);

  if (ctx.features.field_survey === false) return <p className="survey-tab-note">{t("fsv_unavailable")}</p>;
  if (!data) return <p className="survey-tab-note" aria-busy="true">…</p>;
  const cards = roundCards(data.rounds, data.legacy, project.sheets, data.links, data.damages, data.reports);
  const refresh = () => setReload((n) => n + 1);

  if (open) {
    const card = cards.find((c) => c.key === open.key) ?? open;
    return (
      <>
        {copied && <p role="status">{copied}</p>}
        <RoundView ctx={ctx} card={card} data={data} onBack={() => (setCopied(null), setOpen(null))} onChanged={refresh} />
      </>
    );
  }
  return (
    <section className="survey-home">
      <header>
        <span className="survey-badge">{t("fsv_badge")}</span>
        <h2>{t("fsv_home_title")}</h2>
        <p>{t("fsv_home_lead")}</p>
        <p>{countText(t, lang, "fsv_home_count", data.rounds.length)}</p>
      </header>
      <NewRound ctx={ctx} cards={cards} data={data} onCreated={(card, note) => (refresh(), setCopied(note), setOpen(card))} />
      {cards.length === 0 && <p>{t("fsv_home_empty")}</p>}
      <ul className="survey-cards">
        {cards.map((card) => {
          const next = cardNextStep(card);
          return (
            <li key={card.key ?? "legacy"} className="survey-card">
              <h3>{card.name ?? t("fsv_round_legacy")}</h3>
              <p>{card.key ? fillPlaceholders(t("fsv_round_started"), { date: card.startedOn }) : t("fsv_round_legacy_sub")}</p>
              <span className="survey-pill">{next ? fillPlaceholders(t("fsv_round_next"), { step: t(`fsv_step_${next}`) }) : t("fsv_round_complete")}</span>
              <dl>
                <dt>{t("fsv_stat_sheets")}</dt>
                <dd>{card.sheets}{t("fsv_unit_sheet")}</dd>
                <dt>{t("fsv_stat_damages")}</dt>
                <dd>{card.damages}{t("fsv_unit_case")}</dd>
                <dt>{t("fsv_stat_reports")}</dt>
                <dd>{card.reports}</dd>
              </dl>
              <button
                type="button"
                onClick={() => {
                  rememberSurveyRound(project.id, card.key);
                  setOpen(card);
                }}
              >
                {t("fsv_round_continue")}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function NewRound({ ctx, cards, data, onCreated }: { ctx: ProjectTabContext; cards: RoundCard[]; data: HomeData; onCreated: (card: RoundCard, copied: string | null) => void }) {
  const { project, t } = ctx;
  const [form, setForm] = useState(false);
  const [name, setName] = useState("");
  const [copy, setCopy] = useState(true);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const newest = cards[0];
  const fallbackName = defaultRoundName(data.rounds.length, data.legacy);
  if (!hasProjectPermission(project.myRole, "uploadSheets")) return <p className="survey-tab-note">{t("fsv_round_locked")}</p>;
  const start = async () => {
    setBusy(true);
    setNote(null);
    try {
      const copyFrom = copy && newest ? newest.key : undefined;
      const copySheetIds = copyFrom !== undefined ? sheetsOfSurveyRound(project.sheets, copyFrom, data.links).map((s) => s.id) : [];
      const result = await copySurveyRound(supabase, { projectId: project.id, name: name.trim() || fallbackName, ...(copyFrom !== undefined ? { copyFrom, copySheetIds } : {}) });
      rememberSurveyRound(project.id, result.survey.id);
      let copied: string | null = null;
      if (copyFrom !== undefined) {
        copied = fillPlaceholders(t("fsv_round_copied"), { name: result.survey.name, s: result.copiedSheets, a: result.copiedAreas, n: result.copiedEntries });
        if (result.failedAreas) copied += ` ${fillPlaceholders(t("fsv_round_copy_partial"), { f: result.failedAreas })}`;
      }
      setForm(false);
      setName("");
      onCreated({ key: result.survey.id, name: result.survey.name, startedOn: result.survey.started_on, sheets: 0, damages: 0, reports: 0 }, copied);
    } catch (error) {
      setNote(fillPlaceholders(t("fsv_round_failed"), { e: error instanceof Error ? error.message : String(error) }));
    } finally {
      setBusy(false);
    }
  };
  if (!form)
    return (
      <>
        <button type="button" className="survey-card survey-card-new" onClick={() => setForm(true)}>
          <strong>{t("fsv_round_new")}</strong>
          <span>{t("fsv_new_card_sub")}</span>
        </button>
        {note && <p role="status">{note}</p>}
      </>
    );
  return (
    <form
      className="survey-new-round"
      onSubmit={(e) => {
        e.preventDefault();
        void start();
      }}
    >
      <h3>{t("fsv_round_new_title")}</h3>
      <label>
        {t("fsv_round_name")}
        <input value={name} maxLength={120} placeholder={fillPlaceholders(t("fsv_round_name_ph"), { name: fallbackName })} onChange={(e) => setName(e.target.value)} />
      </label>
      <p>{t("fsv_round_hint")}</p>
      {newest && (
        <label>
          <input type="checkbox" checked={copy} onChange={(e) => setCopy(e.target.checked)} />
          {fillPlaceholders(t("fsv_round_copy"), { name: newest.name ?? t("fsv_round_legacy") })}
        </label>
      )}
      <p>{copy && newest ? t("fsv_round_copy_hint") : t("fsv_round_fresh_hint")}</p>
      <button type="submit" disabled={busy}>{t("fsv_round_create")}</button>
      <button type="button" onClick={() => setForm(false)}>{t("fsv_round_cancel")}</button>
      {note && <p role="status">{note}</p>}
    </form>
  );
}

function RoundView({ ctx, card, data, onBack, onChanged }: { ctx: ProjectTabContext; card: RoundCard; data: HomeData; onBack: () => void; onChanged: () => void }) {
  const { project, t, lang } = ctx;
  const [counts, setCounts] = useState<SurveyEntryCounts>(EMPTY_SURVEY_COUNTS);
  const [split, setSplit] = useState(false);
  const [measuring, setMeasuring] = useState<SheetView | null>(null);
  const [tick, setTick] = useState(0);
  const load = useCallback(() => setTick((n) => n + 1), []);
  useEffect(() => {
    let live = true;
    void loadSurveyEntryCounts(supabase, project.id, card.key).then((c) => live && setCounts(c));
    return () => {
      live = false;
    };
  }, [project.id, card.key, tick]);
  const { floors, references } = floorSheetsOf(project.sheets, card.key, data.links);
  const reports = data.reports.filter((r) => reportRound(r.data) === card.key);
  const steps = roundSteps(floors, counts, reports.length);
  const canUpload = hasProjectPermission(project.myRole, "uploadSheets");
  const floorLabel = lang === "en" ? floorLabelEn : floorLabelKo;
  const toReport = (intent: { openId: string } | { create: "template" }) => {
    rememberSurveyRound(project.id, card.key);
    storeReportIntent({ projectId: project.id, ...intent });
    ctx.setTab("report");
  };
  const upload = async (s: FloorSplitSubmission) => {
    setSplit(false);
    await ctx.onUpload(project.id, s.files, s.setName, { matchExisting: false, carryForward: false, floorByIndex: s.floorByIndex, ...(card.key ? { surveyId: card.key } : {}) });
    onChanged();
  };

  return (
    <section className="survey-round">
      <button type="button" onClick={onBack}>{t("fsv_round_back")}</button>
      <p className="survey-eyebrow">{t("fsv_round_eyebrow")}</p>
      <h2>{card.name ?? t("fsv_round_legacy")}</h2>
      <ol className="survey-steps" aria-label={t("fsv_steps")}>
        {STEP_KEYS.map((k, i) => (
          <li key={k} aria-current={steps.current === k ? "step" : undefined} data-done={steps.done[k] ? "1" : undefined}>
            {steps.done[k] ? "✓" : i + 1} {t(`fsv_step_${k}`)}
            {k === "measure" && !steps.done.measure && steps.measured > 0 ? ` ${steps.measured}/${steps.floorSheets}` : ""}
          </li>
        ))}
      </ol>

      <section>
        <h3>1·2 {t("fsv_upload_title")}</h3>
        {canUpload ? <button type="button" onClick={() => setSplit(true)}>{t("fsv_upload_btn")}</button> : <p>{t("fsv_upload_locked")}</p>}
        <p>{fillPlaceholders(t("fsv_upload_stat"), { f: floors.length, r: references.length })}</p>
        <FloorSplitDialog open={split} projectId={project.id} onClose={() => setSplit(false)} onSubmit={(s) => void upload(s)} />
      </section>

      <section>
        <h3>3 {t("fsv_measure_title")}</h3>
        {floors.length === 0 ? (
          <p>{t("fsv_measure_empty")}</p>
        ) : (
          <ul className="survey-sheet-rows">
            {floors.map((sheet) => {
              const d = sheetDamages(sheet, counts);
              return (
                <li key={sheet.id}>
                  {parseFloorCodes(sheet.floor).map((code) => (
                    <span key={code} className="survey-badge">{floorLabel(code)}</span>
                  ))}
                  <span>{sheet.name}</span>
                  <span>{fillPlaceholders(t("fsv_damage_n"), { n: d.pinned + d.unpinned })}</span>
                  {d.unpinned > 0 && <span>{fillPlaceholders(t("fsv_damage_unpinned"), { n: d.unpinned })}</span>}
                  {sheet.opensEditor && (
                    <button type="button" data-survey-open={sheet.id} onClick={() => setMeasuring(sheet)}>
                      {t("fsv_measure_btn")}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
        <p>{fillPlaceholders(t("fsv_measure_hint"), { n: counts.total })}</p>
      </section>

      <section>
        <h3>4·5 {t("fsv_report_title")}</h3>
        <p>{t("fsv_report_lead")}</p>
        {data.canReport ? (
          <button type="button" disabled={counts.total === 0} onClick={() => toReport({ create: "template" })}>{t("fsv_report_new")}</button>
        ) : (
          <p>{t("fsv_report_no_template")}</p>
        )}
        <ul>
          {reports.slice(0, 5).map((r) => (
            <li key={r.id}>
              {r.title} · {r.status === "published" ? t("fsv_saved_published") : t("fsv_saved_draft")}
              <button type="button" onClick={() => toReport({ openId: r.id })}>{t("fsv_report_open")}</button>
            </li>
          ))}
        </ul>
        {reports.length > 0 && <p>{t("fsv_saved_where")}</p>}
      </section>

      {measuring && (
        <SurveySheetViewer
          project={project}
          sheet={measuring}
          online={typeof navigator === "undefined" || navigator.onLine}
          surveyId={card.key}
          onClose={() => {
            setMeasuring(null);
            load();
            onChanged();
          }}
        />
      )}
    </section>
  );
}
