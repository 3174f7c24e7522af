// The drawings a request carries, each with its comment thread.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectView } from "../../projects/service/types";
import { useDictionary } from "../../text/lang";
import { memberNameOf } from "../../workflows/records/records";
import { useFailureText } from "../failure";
import { RfqComments } from "./RfqComments";
import { attachSheet, countMarkupComments, deleteRfqRow } from "./service";
import type { Rfq, RfqAttachment } from "./types";

export function RfqAttachments({ rfq, project, attachments, canWrite, reload }: { rfq: Rfq; project: ProjectView; attachments: RfqAttachment[]; canWrite: boolean; reload: () => Promise<void> }) {
  const text = useDictionary().rfq.attach;
  const commentsText = useDictionary().rfq.comments;
  const toast = useToast();
  const confirm = useConfirm();
  const errorText = useFailureText();
  const [sheetId, setSheetId] = useState("");
  const [caption, setCaption] = useState("");
  const [adding, setAdding] = useState(false);
  const [openThread, setOpenThread] = useState<string | null>(null);
  const [counts, setCounts] = useState<Record<string, number>>({});
  useEffect(() => {
    let live = true;
    countMarkupComments(supabase, rfq.id).then(
      (found) => live && setCounts((shown) => ({ ...Object.fromEntries(found), ...shown })),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [rfq.id]);
  const editable = canWrite && (rfq.status === "draft" || rfq.status === "sent");
  const attached = new Set(attachments.map((a) => a.sheet_id));
  const free = project.sheets.filter((s) => !attached.has(s.id));
  const sheetOf = (id: string) => project.sheets.find((s) => s.id === id);
  const nameOf = memberNameOf(project.members);

  const add = async () => {
    if (!sheetId) return;
    setAdding(true);
    try {
      await attachSheet(supabase, rfq.id, sheetId, rfq.project_id, caption.trim() || null);
      setSheetId("");
      setCaption("");
      toast.success(text.added);
      await reload();
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message) || text.addError);
    } finally {
      setAdding(false);
    }
  };
  const detach = async (a: RfqAttachment) => {
    if (!(await confirm({ title: text.detachTitle, message: text.detachConfirm, danger: true, confirmLabel: text.detach }))) return;
    try {
      await deleteRfqRow(supabase, "rfq_attachments", a.id);
      toast.success(text.detached);
      await reload();
    } catch (failure) {
      toast.error(errorText(failure) || text.detachError);
    }
  };

  return (
    <section>
      <h3>{text.title}</h3>
      {editable && <p className="cat-sub">{text.hint}</p>}
      {attachments.length === 0 && <p className="cat-sub">{text.none}</p>}
      <ul className="rfq-list">
        {attachments.map((a) => {
          const sheet = sheetOf(a.sheet_id);
          return (
            <li key={a.id}>
              <div className="rfq-row">
                <span className="rfq-grow">
                  {sheet?.name ?? text.unknownSheet}
                  {a.caption && <span className="cat-sub"> · {a.caption}</span>}
                  {sheet?.sheetNo && <span className="cat-sub"> · {sheet.sheetNo}</span>}
                </span>
                <ShellButton size="sm" variant="ghost" aria-expanded={openThread === a.sheet_id} onClick={() => setOpenThread(openThread === a.sheet_id ? null : a.sheet_id)}>
                  {commentsText.toggle(counts[a.sheet_id] ?? 0)}
                </ShellButton>
                {editable && (
                  <ShellButton size="sm" variant="ghost" onClick={() => void detach(a)}>
                    {text.detach}
                  </ShellButton>
                )}
              </div>
              {openThread === a.sheet_id && (
                <RfqComments rfqId={rfq.id} sheetId={a.sheet_id} canWrite={canWrite} nameOf={nameOf} onCount={(n) => setCounts((c) => ({ ...c, [a.sheet_id]: n }))} />
              )}
            </li>
          );
        })}
      </ul>
      {editable &&
        (project.sheets.length === 0 ? (
          <p className="cat-sub">{text.noSheets}</p>
        ) : free.length === 0 ? (
          <p className="cat-sub">{text.allAttached}</p>
        ) : (
          <div className="rfq-row">
            <select className="cat-input rfq-grow" aria-label={text.pickLabel} value={sheetId} onChange={(e) => setSheetId(e.target.value)}>
              <option value="">{text.pickPlaceholder}</option>
              {free.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.sheetNo ? `${s.sheetNo} · ${s.name}` : s.name}
                </option>
              ))}
            </select>
            <input className="cat-input" aria-label={text.captionPh} placeholder={text.captionPh} value={caption} onChange={(e) => setCaption(e.target.value)} />
            <ShellButton size="sm" busy={adding} disabled={!sheetId} onClick={() => void add()}>
              {adding ? text.adding : text.add}
            </ShellButton>
          </div>
        ))}
    </section>
  );
}
