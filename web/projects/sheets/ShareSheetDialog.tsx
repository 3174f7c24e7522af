// The share dialog of one drawing: issue a read-only link, copy it, list and revoke live links.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { ProjectDialog } from "../ProjectDialog";
import type { SheetView } from "../service";
import { createSheetShareToken, isActiveShareLink, listSheetShareLinks, revokeSheetShareToken, shareLinkUrl, type ShareLink } from "../service/shares";

export interface ShareSheetDialogProps {
  open: boolean;
  sheet: Pick<SheetView, "id" | "fileType">;
  onClose: () => void;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function ShareSheetDialog({ open, sheet, onClose }: ShareSheetDialogProps) {
  const text = useDictionary().shareSheet;
  const [links, setLinks] = useState<ShareLink[]>([]);
  const [url, setUrl] = useState("");
  const [copied, setCopied] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const isIfc = sheet.fileType === "ifc";

  const reload = useCallback(async () => {
    try {
      setLinks(await listSheetShareLinks(supabase, sheet.id));
    } catch (failure) {
      setError(messageOf(failure));
    }
  }, [sheet.id]);

  useEffect(() => {
    if (open && !isIfc) void reload();
  }, [open, isIfc, reload]);

  const copy = async (link: string) => {
    try {
      await navigator.clipboard.writeText(link);
      setCopied(true);
    } catch {
      setCopied(false);
    }
  };

  const create = async () => {
    setBusy(true);
    setError("");
    try {
      const { token } = await createSheetShareToken(supabase, sheet.id);
      const link = shareLinkUrl(token);
      setUrl(link);
      setCopied(false);
      await copy(link);
      await reload();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const revoke = async (id: string) => {
    setError("");
    try {
      await revokeSheetShareToken(supabase, id);
      await reload();
    } catch (failure) {
      setError(messageOf(failure));
    }
  };

  const active = links.filter((link) => isActiveShareLink(link));
  if (!open) return null;
  return (
    <ProjectDialog title={text.title} closeLabel={text.close} onClose={onClose} error={error}>
      {isIfc ? (
        <p>{text.ifcNote}</p>
      ) : (
        <div className="pj-form">
          <p>{text.intro}</p>
          <ShellButton variant="primary" busy={busy} disabled={busy} onClick={() => void create()}>
            {busy ? text.creating : text.create}
          </ShellButton>
          {url && (
            <label>
              {text.newLink}
              <span className="pj-sheet-card__row">
                <input readOnly value={url} onFocus={(e) => e.currentTarget.select()} aria-label={text.newLink} />
                <ShellButton size="sm" onClick={() => void copy(url)}>
                  {copied ? text.copied : text.copy}
                </ShellButton>
              </span>
            </label>
          )}
          {active.length > 0 && (
            <section>
              <h3>{text.active(active.length)}</h3>
              <ul>
                {active.map((link) => (
                  <li key={link.id} className="pj-sheet-card__row">
                    <span>{text.expires(link.expires_at)}</span>
                    <ShellButton size="sm" variant="ghost" onClick={() => void revoke(link.id)}>
                      {text.revoke}
                    </ShellButton>
                  </li>
                ))}
              </ul>
            </section>
          )}
          <p>{text.revokeNote}</p>
          <p>{text.publishedNote}</p>
        </div>
      )}
    </ProjectDialog>
  );
}
