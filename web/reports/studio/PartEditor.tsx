// A template version's format masters: parts in order with their files, uploads and deletion,
// and photo pads found in HWP and HWPX parts appended as photo sections.
import { ShellFilePicker } from "../../core/ui/shell/ShellPickers";
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { retryChunkImport } from "../../core/chunkImport";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { PhotoPad } from "../../documents/hwp/photoPads";
import { loadPhotoPads } from "../../documents/hwp/load-photo-pads";
import type { Translator } from "../../text/translator";
import { addTemplatePart, appendTemplateSections, deleteTemplatePart, downloadTemplatePartFile, listTemplateParts, partFormatOf, uploadTemplatePartFile } from "../templates/service";
import type { ReportTemplate, TemplatePart } from "../templates/types";
import { StaleChunkNotice, useStudioAction } from "./useStudioAction";
import { formatFileSize, padSections } from "./model";

export interface PartEditorProps {
  t: Translator;
  template: ReportTemplate;
}

const ACCEPT = ".hwp,.docx,.hwpx,.pptx";

export function PartEditor({ t, template }: PartEditorProps) {
  const { busy, error, setError, run, stale } = useStudioAction();
  const [parts, setParts] = useState<TemplatePart[]>([]);
  const [name, setName] = useState("");
  const [pads, setPads] = useState<(PhotoPad & { checked: boolean })[] | null>(null);
  const [message, setMessage] = useState("");
  const reload = async () => setParts(await listTemplateParts(supabase, template.id));
  // eslint-disable-next-line react-hooks/exhaustive-deps -- loads once per template
  useEffect(() => void run(reload), [template.id]);

  const padParts = parts.filter((p) => (p.format === "hwp" || p.format === "hwpx") && p.storage_path);
  const detect = () =>
    run(async () => {
      const [{ detectPhotoPads }, { openHwpDocument }] = await Promise.all([loadPhotoPads(), retryChunkImport(() => import("../../documents/hwp/hwpBridge"))]);
      const found: PhotoPad[] = [];
      for (const part of padParts) {
        const file = await downloadTemplatePartFile(supabase, part);
        if (!file) continue;
        const doc = await openHwpDocument(new Uint8Array(await file.arrayBuffer()));
        try {
          found.push(...detectPhotoPads(doc, part));
        } finally {
          doc.free();
        }
      }
      setPads(found.map((p) => ({ ...p, checked: true })));
    });
  const addPads = () =>
    run(async () => {
      const sections = padSections(template.sections, (pads ?? []).filter((p) => p.checked));
      const { added } = sections.length ? await appendTemplateSections(supabase, template.id, sections) : { added: 0 };
      setMessage(`${t("tpl_pads_added")} (${added})`);
    });

  return (
    <section className="nv-tpl-parts" aria-label={t("tpl_parts")}>
      <p className="rec-muted">{t("tpl_parts_desc")}</p>
      {stale && <StaleChunkNotice t={t} />}
      {error && <p className="rec-error" role="alert">{error}</p>}
      <ol>
        {parts.map((part) => (
          <li key={part.id} className="nv-form__row">
            <span>{`${part.ord + 1}. ${part.name}`}</span>
            {part.format && <span className="rec-badge">{part.format.toUpperCase()}</span>}
            <span className="rec-muted">{part.file_name ? `${part.file_name} · ${formatFileSize(part.file_size)}` : t("tpl_part_none")}</span>
            <ShellFilePicker
              accept={ACCEPT}
              disabled={busy}
              aria-label={`${part.name} — ${t(part.storage_path ? "tpl_part_replace" : "tpl_part_upload")}`}
              onFiles={([file]) => {
                if (!partFormatOf(file!.name)) setError(t("tpl_part_format"));
                else void run(async () => { await uploadTemplatePartFile(supabase, template.org_id, part, file!); await reload(); });
              }}
            >
              {t(part.storage_path ? "tpl_part_replace" : "tpl_part_upload")}
            </ShellFilePicker>
            <ShellButton size="sm" variant="danger" disabled={busy} onClick={() => void run(async () => { await deleteTemplatePart(supabase, part); await reload(); })}>{t("tpl_part_delete")}</ShellButton>
          </li>
        ))}
      </ol>
      <form className="nv-form__row" onSubmit={(e) => { e.preventDefault(); if (name.trim()) void run(async () => { await addTemplatePart(supabase, template.id, name, parts.length); setName(""); await reload(); }); }}>
        <input aria-label={t("tpl_part_name_ph")} placeholder={t("tpl_part_name_ph")} value={name} onChange={(e) => setName(e.target.value)} maxLength={200} />
        <ShellButton type="submit" disabled={busy || !name.trim()}>{t("tpl_part_add")}</ShellButton>
      </form>
      {padParts.length > 0 && (
        <div className="nv-tpl-pads">
          <p className="rec-muted">{t("tpl_pads_desc")}</p>
          <ShellButton disabled={busy} onClick={() => void detect()}>{t("tpl_pads_detect")}</ShellButton>
          {pads && pads.length === 0 && <p className="rec-note">{t("tpl_pads_none")}</p>}
          {pads && pads.length > 0 && (
            <>
              <ul>
                {pads.map((pad, i) => (
                  <li key={`${pad.partId}:${pad.pageStart}`}>
                    <label>
                      <input type="checkbox" checked={pad.checked} onChange={(e) => setPads(pads.map((p, j) => (j === i ? { ...p, checked: e.target.checked } : p)))} />
                      {`${pad.title} · ${t("tpl_pads_slots")} ${pad.slots}`}
                    </label>
                    {pad.partFormat === "hwp" && <small className="rec-note">{`${t("tpl_pads_hwp_warn")} ${t("tpl_pads_hwp_note")}`}</small>}
                  </li>
                ))}
              </ul>
              <ShellButton variant="primary" disabled={busy} onClick={() => void addPads()}>{t("tpl_pads_add")}</ShellButton>
            </>
          )}
          {message && <p role="status">{message}</p>}
        </div>
      )}
    </section>
  );
}
