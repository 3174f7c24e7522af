// The project at a glance: count cards that open their tabs, and the project's facts.
import { useCallback, useEffect, useState, type KeyboardEvent } from "react";
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellInput } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import type { ProjectTab } from "../../core/router/paths";
import type { ProjectTabContext } from "../page/tab-context";
import { loadOverviewCounts, type OpenCount, type OverviewCounts } from "./overview-load";

interface Fact {
  field_key: string;
  label: string;
  unit: string | null;
  value: string | null;
  confirmed_empty: boolean;
  source_version: number | null;
  source_page: number | null;
  source_note: string | null;
  updated_at: string | null;
}

interface CardNote {
  text: string;
  warn?: boolean;
}

function Card({ label, value, note, onOpen }: { label: string; value: string; note?: CardNote; onOpen: () => void }) {
  return (
    <button type="button" className="pj-stat" onClick={onOpen}>
      <span className="pj-stat__label">{label}</span>
      <span className={value.length > 6 ? "pj-stat__value pj-stat__value--small" : "pj-stat__value"}>{value}</span>
      {note && <span className={note.warn ? "pj-stat__note pj-stat__note--warn" : "pj-stat__note"}>{note.text}</span>}
    </button>
  );
}

type OverviewState = { kind: "loading" } | { kind: "failed" } | { kind: "ready"; counts: OverviewCounts };

/** Read again whenever the router reads the project again (an accepted invitation, a change of role). */
function useOverviewCounts(client: SupabaseClient, project: ProjectTabContext["project"]): OverviewState {
  const projectId = project.id;
  const [state, setState] = useState<OverviewState>({ kind: "loading" });
  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    loadOverviewCounts(client, projectId).then(
      (counts) => live && setState({ kind: "ready", counts }),
      () => live && setState({ kind: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [client, projectId, project]);
  return state;
}

function Facts({ ctx }: { ctx: ProjectTabContext }) {
  const o = useDictionary().overview;
  const { project } = ctx;
  const [facts, setFacts] = useState<Fact[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [editing, setEditing] = useState<{ key: string; value: string } | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const canEdit = project.myRole === "owner" || project.myRole === "editor";
  const load = useCallback(async () => {
    if (!supabase) return;
    const { data, error: failure } = await supabase
      .from("project_info_current")
      .select("field_key, label, unit, value, confirmed_empty, source_version, source_page, source_note, updated_at")
      .eq("project_id", project.id)
      .order("sort_order");
    setFailed(!!failure);
    setFacts(failure ? [] : ((data ?? []) as Fact[]));
  }, [project.id]);
  useEffect(() => void load(), [load, project.projectType]);
  const save = async (key: string, value: string | null, confirmedEmpty: boolean) => {
    if (!supabase) return;
    setSaving(true);
    setError("");
    const { error: failure } = await supabase.rpc("set_project_info_value", {
      p_project: project.id, p_field_key: key, p_value: value, p_confirmed_empty: confirmedEmpty,
    });
    setSaving(false);
    if (failure) return setError(o.pjInfoSaveFailed(failure.message));
    setEditing(null);
    await load();
  };
  const onKey = (event: KeyboardEvent) => {
    if (!editing) return;
    if (event.key === "Escape") setEditing(null);
    if (event.key === "Enter" && editing.value.trim() !== "") void save(editing.key, editing.value.trim(), false);
  };
  if (facts === null) return <p className="pj-aside">{o.loading}</p>;
  if (failed) return <p className="pj-form__error">{o.pjInfoLoadFailed}</p>;
  return (
    <section className="pj-section">
      <h2 className="pj-section__head">
        {o.pjInfoTitle} <span className="pj-section__count">{o.pjInfoSub(facts.length)}</span>
      </h2>
      {error && <p className="pj-form__error" role="alert">{error}</p>}
      <div className="pj-rows">
        {facts.map((f) => (
          <div key={f.field_key} className="pj-row">
            <div className="pj-row__main">
              <span className="pj-row__sub">{f.label}</span>
              {editing?.key === f.field_key ? (
                <div className="pj-toolbar">
                  <ShellInput autoFocus aria-label={f.label} placeholder={o.pjInfoEditPlaceholder} value={editing.value} onChange={(e) => setEditing({ key: f.field_key, value: e.target.value })} onKeyDown={onKey} />
                  <ShellButton size="sm" variant="primary" busy={saving} disabled={editing.value.trim() === ""} onClick={() => void save(f.field_key, editing.value.trim(), false)}>
                    {o.pjInfoSave}
                  </ShellButton>
                  <ShellButton size="sm" onClick={() => void save(f.field_key, null, true)}>
                    {o.pjInfoMarkEmpty}
                  </ShellButton>
                  <ShellButton size="sm" variant="ghost" onClick={() => setEditing(null)}>
                    {o.pjInfoCancel}
                  </ShellButton>
                </div>
              ) : (
                <button
                  type="button"
                  className="pj-row__title"
                  style={{ all: "unset", cursor: canEdit ? "pointer" : "default" }}
                  title={canEdit ? o.pjInfoEditHint : undefined}
                  disabled={!canEdit}
                  onClick={() => setEditing({ key: f.field_key, value: f.value ?? "" })}
                >
                  {f.updated_at === null ? o.pjInfoUnseen : f.confirmed_empty ? o.pjInfoConfirmedEmpty : `${f.value ?? ""}${f.unit ? ` ${f.unit}` : ""}`}
                </button>
              )}
            </div>
            {f.updated_at !== null && (
              <span className="pj-row__sub">
                {f.source_version !== null && f.source_page !== null
                  ? o.pjInfoSourceDoc(String(f.source_version), String(f.source_page))
                  : f.source_note || o.pjInfoManualSource}
              </span>
            )}
          </div>
        ))}
      </div>
    </section>
  );
}

export function OverviewTab(ctx: ProjectTabContext) {
  const o = useDictionary().overview;
  if (!supabase) return <p className="pj-aside">{o.demoUnavailable}</p>;
  return <Overview ctx={ctx} client={supabase} />;
}

function Overview({ ctx, client }: { ctx: ProjectTabContext; client: SupabaseClient }) {
  const o = useDictionary().overview;
  const { project } = ctx;
  const state = useOverviewCounts(client, project);
  const open = (tab: ProjectTab) => () => ctx.setTab(tab);
  const activeMembers = project.members.filter((m) => m.status === "active").length;
  const openNote = (count: OpenCount): CardNote =>
    count.overdue > 0 ? { text: o.overdueN(count.overdue), warn: true } : { text: count.open === 0 ? o.allClear : o.openSuffix };
  return (
    <div className="pj-section">
      <p className="pj-aside">{o.sub}</p>
      {state.kind === "loading" && <p className="pj-aside">{o.loading}</p>}
      {state.kind === "failed" && <p className="pj-form__error" role="alert">{o.loadFailed}</p>}
      <div className="pj-cards">
        {state.kind === "ready" && (
          <>
            <Card label={o.issues} value={String(state.counts.issues.open)} note={openNote(state.counts.issues)} onOpen={open("issues")} />
            <Card label={o.rfi} value={String(state.counts.rfis.open)} note={openNote(state.counts.rfis)} onOpen={open("rfi")} />
            <Card label={o.tasks} value={String(state.counts.tasks.open)} note={openNote(state.counts.tasks)} onOpen={open("meeting")} />
            <Card label={o.dailyLog} value={state.counts.lastDailyLog ?? "—"} note={{ text: o.lastSubmitted }} onOpen={open("dailylog")} />
            <Card
              label={o.meetings}
              value={String(state.counts.meetings.total)}
              note={{ text: state.counts.meetings.lastHeld ? o.lastHeld(state.counts.meetings.lastHeld) : o.noneYet }}
              onOpen={open("meeting")}
            />
            <Card
              label={o.report}
              value={state.counts.lastReport ? { published: o.published, in_review: o.inReview, draft: o.draft }[state.counts.lastReport.status] : "—"}
              note={state.counts.lastReport?.periodEnd ? { text: o.reportUpTo(state.counts.lastReport.periodEnd) } : undefined}
              onOpen={open("report")}
            />
          </>
        )}
        <Card label={o.sheets} value={String(project.sheets.length)} onOpen={open("sheets")} />
        <Card label={o.members} value={String(activeMembers)} onOpen={open("members")} />
      </div>
      {project.projectType && <Facts ctx={ctx} />}
    </div>
  );
}
