// The project's RFQ tab: the list with status chips, the create dialog and one request's drawer.
import { useCallback, useEffect, useState, type CSSProperties } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { RfqCreateDialog } from "./RfqCreateDialog";
import { RfqDrawer } from "./RfqDrawer";
import { listRfqs } from "./service";
import { rfqStatusColor } from "./status";
import { RFQ_STATUSES, type Rfq } from "./types";
import "./rfq.css";
import { useFailureText } from "../failure";

export function RfqStatusBadge({ status }: { status: string }) {
  const text = useDictionary().rfq;
  const color = rfqStatusColor(status);
  const style = { color, background: `color-mix(in srgb, ${color} 13%, transparent)` } as CSSProperties;
  return (
    <span className="rfq-badge" style={style}>
      {(text.status as Record<string, string>)[status] ?? status}
    </span>
  );
}

export function RfqPanel(ctx: ProjectTabContext) {
  const failed = useFailureText();
  const { project } = ctx;
  const text = useDictionary().rfq;
  const canWrite = hasProjectPermission(project.myRole, "uploadSheets");
  const [rows, setRows] = useState<Rfq[] | null>(null);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<string>("all");
  const [creating, setCreating] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setRows(await listRfqs(supabase, project.id));
      setError("");
    } catch (failure) {
      setError(failed(failure));
    }
  }, [project.id]);
  useEffect(() => {
    void reload();
  }, [reload]);

  const shown = (rows ?? []).filter((r) => filter === "all" || r.status === filter);
  const open = rows?.find((r) => r.id === openId) ?? null;

  return (
    <section className="rfq-panel" aria-label={text.panelTitle}>
      <header className="rfq-head">
        <h2>
          {text.panelTitle} <span className="cat-sub">{text.count(rows?.length ?? 0)}</span>
        </h2>
        {canWrite && (
          <ShellButton variant="primary" icon="plus" onClick={() => setCreating(true)}>
            {text.new}
          </ShellButton>
        )}
      </header>
      <div className="rfq-row" role="group">
        {(["all", ...RFQ_STATUSES] as const).map((s) => (
          <button key={s} type="button" className="rfq-chip" aria-pressed={filter === s} onClick={() => setFilter(s)}>
            {s === "all" ? text.filter.all : text.status[s]}
          </button>
        ))}
      </div>
      {error && <p className="cat-error" role="alert">{error}</p>}
      {rows === null ? (
        <p className="cat-sub">{text.loading}</p>
      ) : shown.length === 0 ? (
        <p className="cat-empty">{filter === "all" ? text.emptyAll : text.emptyFiltered}</p>
      ) : (
        <table className="cat-table">
          <thead>
            <tr>
              {(["number", "title", "status", "due", "lines", "suppliers"] as const).map((c) => (
                <th key={c}>{text.columns[c]}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {shown.map((r) => (
              <tr key={r.id} className="rfq-list-row" tabIndex={0} onClick={() => setOpenId(r.id)} onKeyDown={(e) => e.key === "Enter" && setOpenId(r.id)}>
                <td>#{r.number}</td>
                <td>{r.title}</td>
                <td>
                  <RfqStatusBadge status={r.status} />
                </td>
                <td>{r.due_date ? r.due_date.slice(0, 10) : "—"}</td>
                <td>—</td>
                <td>—</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {creating && (
        <RfqCreateDialog
          projectId={project.id}
          onClose={() => setCreating(false)}
          onCreated={() => {
            setCreating(false);
            void reload();
          }}
        />
      )}
      {open && (
        <RfqDrawer
          rfq={open}
          project={project}
          onClose={() => setOpenId(null)}
          onChanged={(next) => setRows((list) => (list ?? []).map((r) => (r.id === next.id ? next : r)))}
          onDeleted={() => {
            setOpenId(null);
            void reload();
          }}
        />
      )}
    </section>
  );
}
