// Creates a company for an existing account, which becomes its owner.
import { useEffect, useId, useState } from "react";
import { useToast } from "../core/feedback/toast";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { Field, ShellInput } from "../core/ui/shell/ShellForm";
import { ShellModal } from "../core/ui/shell/ShellModal";
import type { Translator } from "../text/translator";
import { looksLikeEmail, ORG_NAME_MAX } from "./admin-rules";
import { adminCreateOrg } from "./admin-service";

export interface AdminCreateOrgDialogProps {
  open: boolean;
  t: Translator;
  onClose: () => void;
  onCreated: (id: string, name: string) => void;
}

export function AdminCreateOrgDialog({ open, t, onClose, onCreated }: AdminCreateOrgDialogProps) {
  const toast = useToast();
  const ids = { title: useId(), name: useId(), bizno: useId(), owner: useId() };
  const [name, setName] = useState("");
  const [bizno, setBizno] = useState("");
  const [owner, setOwner] = useState("");
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!open) [setName, setBizno, setOwner].forEach((set) => set(""));
  }, [open]);

  const trimmed = name.trim();
  const canCreate = !busy && trimmed.length >= 1 && trimmed.length <= ORG_NAME_MAX && looksLikeEmail(owner);
  const create = async () => {
    if (!canCreate) return;
    setBusy(true);
    const result = await adminCreateOrg(trimmed, bizno.trim(), owner.trim());
    setBusy(false);
    if (!result.ok || !result.id) {
      toast.error(result.error || t("admin_action_failed"));
      return;
    }
    toast.success(t("admin_orgs_created"));
    onCreated(result.id, trimmed);
  };

  return (
    <ShellModal open={open} onClose={onClose} labelledBy={ids.title}>
      <Panel title={t("admin_orgs_create")} titleId={ids.title} onClose={onClose} closeLabel={t("admin_close")}>
        <div className="ad-form">
          <Field label={t("admin_orgs_f_name")} htmlFor={ids.name}>
            <ShellInput id={ids.name} value={name} maxLength={ORG_NAME_MAX} onChange={(e) => setName(e.target.value)} />
          </Field>
          <Field label={t("admin_orgs_f_bizno")} htmlFor={ids.bizno}>
            <ShellInput id={ids.bizno} value={bizno} maxLength={40} onChange={(e) => setBizno(e.target.value)} />
          </Field>
          <Field label={t("admin_orgs_f_owner")} hint={t("admin_orgs_f_owner_hint")} htmlFor={ids.owner}>
            <ShellInput id={ids.owner} type="email" value={owner} onChange={(e) => setOwner(e.target.value)} onEnter={() => void create()} />
          </Field>
          <div className="ad-actions">
            <ShellButton onClick={onClose}>{t("admin_cancel")}</ShellButton>
            <ShellButton variant="primary" disabled={!canCreate} busy={busy} onClick={() => void create()}>
              {t("admin_orgs_create_go")}
            </ShellButton>
          </div>
        </div>
      </Panel>
    </ShellModal>
  );
}
