// One request: status, lines and suppliers (editable while a draft), drawings, supplier links,
// the quote comparison with award, activity, and deletion.
import { failureText } from "../failure";
import { activityLine } from "./rfq-activity";
import { useId, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import type { ProjectView } from "../../projects/service/types";
import { useDictionary, useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { RFQ_NEXT } from "../../workflows/status/statuses";
import { QuoteComparison } from "./QuoteComparison";
import { QuoteLinks } from "./QuoteLinks";
import { RfqAttachments } from "./RfqAttachments";
import { RfqStatusBadge } from "./RfqPanel";
import { addRfqLine, addRfqSupplier, deleteRfq, deleteRfqRow, setRfqStatus, updateRfq, type RfqChildTable } from "./service";
import type { Rfq } from "./types";
import { useRfqDetail } from "./useRfqDetail";

export interface RfqDrawerProps {
  rfq: Rfq;
  project: ProjectView;
  onClose: () => void;
  onChanged: (rfq: Rfq) => void;
  onDeleted: () => void;
}

export function RfqDrawer({ rfq, project, onClose, onChanged, onDeleted }: RfqDrawerProps) {
  const text = useDictionary().rfq;
  const { lang } = useLang();
  const t = useMemo(() => translatorFor(lang), [lang]);
  const toast = useToast();
  const confirm = useConfirm();
  const titleId = useId();
  const removeLabel = t("cat_delete");
  const { detail, error, reload } = useRfqDetail(rfq);
  const canWrite = hasProjectPermission(project.myRole, "uploadSheets");
  const canDelete = hasProjectPermission(project.myRole, "deleteProject");
  const draft = rfq.status === "draft";
  const [title, setTitle] = useState(rfq.title);
  const [newLine, setNewLine] = useState("");
  const [newSupplier, setNewSupplier] = useState({ name: "", email: "" });

  const run = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (failure) {
      toast.error(failureText(failure, t));
    }
  };
  const saveTitle = () =>
    run(async () => {
      const next = title.trim();
      if (!next || next === rfq.title) return setTitle(rfq.title);
      await updateRfq(supabase, rfq.id, { title: next });
      onChanged({ ...rfq, title: next });
    });
  const moveTo = (status: string) =>
    run(async () => {
      await setRfqStatus(supabase, rfq.id, status);
      onChanged({ ...rfq, status });
    });
  const removeRow = (table: RfqChildTable, id: string) =>
    run(async () => {
      await deleteRfqRow(supabase, table, id);
      await reload();
    });
  const addLine = () =>
    run(async () => {
      if (!newLine.trim() || !detail) return;
      await addRfqLine(supabase, rfq.id, rfq.project_id, { material_name: newLine.trim() }, detail.lines.length);
      setNewLine("");
      await reload();
    });
  const addSupplier = () =>
    run(async () => {
      if (!newSupplier.name.trim()) return;
      await addRfqSupplier(supabase, rfq.id, rfq.project_id, { name: newSupplier.name.trim(), contact_email: newSupplier.email.trim() || null });
      setNewSupplier({ name: "", email: "" });
      await reload();
    });
  const remove = async () => {
    const ok = await confirm({ title: text.detail.delete, message: text.detail.deleteConfirm, danger: true, confirmLabel: text.detail.delete });
    if (ok) await run(async () => {
      await deleteRfq(supabase, rfq.id);
      onDeleted();
    });
  };

  return (
    <ShellModal open onClose={onClose} wide labelledBy={titleId}>
      <Panel
        titleId={titleId}
        title={
          <span className="rfq-row">
            <span>#{rfq.number}</span>
            {canWrite && draft ? (
              <input
                className="cat-input rfq-grow"
                aria-label={text.create.titleLabel}
                value={title}
                onChange={(e) => setTitle(e.target.value)}
                onBlur={() => void saveTitle()}
                onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && void saveTitle()}
              />
            ) : (
              <span>{rfq.title}</span>
            )}
          </span>
        }
        onClose={onClose}
      >
        <div className="rfq-drawer">
          {error && <p className="cat-error" role="alert">{error}</p>}
          <section className="rfq-row" aria-label={text.detail.status}>
            <RfqStatusBadge status={rfq.status} />
            {canWrite &&
              (RFQ_NEXT[rfq.status] ?? []).map((to) => (
                <ShellButton key={to} size="sm" onClick={() => void moveTo(to)}>
                  → {(text.status as Record<string, string>)[to] ?? to}
                </ShellButton>
              ))}
          </section>
          {rfq.notes && (
            <p>
              <strong>{text.detail.notes}</strong> {rfq.notes}
            </p>
          )}
          {rfq.due_date && (
            <p>
              <strong>{text.detail.due}</strong> {rfq.due_date.slice(0, 10)}
            </p>
          )}
          {detail && (
            <>
              <section>
                <h3>{text.detail.lines}</h3>
                {detail.lines.length === 0 && <p className="cat-sub">{text.detail.noLines}</p>}
                <ul className="rfq-list">
                  {detail.lines.map((l) => (
                    <li key={l.id} className="rfq-row">
                      <span className="rfq-grow">{l.material_name}</span>
                      <span>{l.qty ?? ""} {l.unit ?? ""}</span>
                      {canWrite && draft && <ShellButton size="sm" variant="ghost" icon="close" aria-label={removeLabel} onClick={() => void removeRow("rfq_lines", l.id)} />}
                    </li>
                  ))}
                </ul>
                {canWrite && draft && (
                  <div className="rfq-row">
                    <input className="cat-input rfq-grow" aria-label={text.detail.addLine} placeholder={text.create.lineMaterialPh} value={newLine} onChange={(e) => setNewLine(e.target.value)} onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && void addLine()} />
                    <ShellButton size="sm" onClick={() => void addLine()}>
                      {text.detail.addLine}
                    </ShellButton>
                  </div>
                )}
              </section>
              <section>
                <h3>{text.detail.suppliers}</h3>
                {detail.suppliers.length === 0 && <p className="cat-sub">{text.detail.noSuppliers}</p>}
                <ul className="rfq-list">
                  {detail.suppliers.map((s) => (
                    <li key={s.id} className="rfq-row">
                      <span className="rfq-grow">{s.name}</span>
                      <span className="cat-sub">{s.contact_email}</span>
                      {canWrite && draft && <ShellButton size="sm" variant="ghost" icon="close" aria-label={removeLabel} onClick={() => void removeRow("rfq_suppliers", s.id)} />}
                    </li>
                  ))}
                </ul>
                {canWrite && draft && (
                  <div className="rfq-row">
                    <input className="cat-input rfq-grow" aria-label={text.create.supplierNamePh} placeholder={text.create.supplierNamePh} value={newSupplier.name} onChange={(e) => setNewSupplier({ ...newSupplier, name: e.target.value })} />
                    <input className="cat-input rfq-grow" type="email" aria-label={text.create.supplierEmailPh} placeholder={text.create.supplierEmailPh} value={newSupplier.email} onChange={(e) => setNewSupplier({ ...newSupplier, email: e.target.value })} onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && void addSupplier()} />
                    <ShellButton size="sm" onClick={() => void addSupplier()}>
                      {text.detail.addSupplier}
                    </ShellButton>
                  </div>
                )}
              </section>
              <RfqAttachments rfq={rfq} project={project} attachments={detail.attachments} canWrite={canWrite} reload={reload} />
              {canWrite && rfq.status === "sent" && <QuoteLinks rfq={rfq} suppliers={detail.suppliers} links={detail.links} reload={reload} />}
              {(rfq.status === "sent" || rfq.status === "awarded") && (
                <QuoteComparison rfq={rfq} detail={detail} canWrite={canWrite} reload={reload} onAwarded={() => onChanged({ ...rfq, status: "awarded" })} />
              )}
              <section>
                <h3>{text.detail.activity}</h3>
                {detail.activity.length === 0 ? (
                  <p className="cat-sub">{text.detail.noActivity}</p>
                ) : (
                  <ul className="rfq-list">
                    {detail.activity.map((a) => {
                      const line = activityLine(a, text.detail, text.status);
                      return (
                        <li key={a.id} className="rfq-row">
                          <span>{line.what}</span>
                          <span className="rfq-grow">{line.detail}</span>
                          <span className="cat-sub">{a.created_at.slice(0, 10)}</span>
                        </li>
                      );
                    })}
                  </ul>
                )}
              </section>
            </>
          )}
          {canDelete && (
            <ShellButton variant="danger" onClick={() => void remove()}>
              {text.detail.delete}
            </ShellButton>
          )}
        </div>
      </Panel>
    </ShellModal>
  );
}
