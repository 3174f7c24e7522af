// The project's change orders: list, create (with the preset link when embedded), detail with
// the status actions and links, and deletion by the owner.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import type { ProjectView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { changeOrderTone, errorText, parseLooseNumber } from "../status";
import { Chip } from "../records/RecordTabParts";
import "../records/records.css";
import { changeOrderActions, presetLinkLabel, runChangeOrderAction, shortLinkId } from "./actions";
import { addChangeOrderLink, createChangeOrder, deleteChangeOrder, listChangeOrderLinks, listChangeOrders, removeChangeOrderLink } from "./service";
import { CHANGE_ORDER_REASONS, type ChangeOrder, type ChangeOrderLink, type ChangeOrderLinkType, type ChangeOrderReason } from "./types";

export interface ChangeOrderPreset {
  readonly type: ChangeOrderLinkType;
  readonly id: string;
  readonly label?: string;
}

export interface ChangeOrderPanelProps {
  project: Pick<ProjectView, "id" | "name" | "myRole">;
  preset?: ChangeOrderPreset;
}

const TONE_COLORS: Readonly<Record<string, string>> = { neutral: "#6b7280", info: "#3b82f6", ok: "#0a865d", bad: "#e5484d", muted: "#9ca3af" };

export function ChangeOrderPanel({ project, preset }: ChangeOrderPanelProps) {
  const text = useDictionary().changeOrder;
  const confirm = useConfirm();
  const canManage = hasProjectPermission(project.myRole, "uploadSheets");
  const canDelete = hasProjectPermission(project.myRole, "deleteProject");
  const [orders, setOrders] = useState<ChangeOrder[] | null>(null);
  const [error, setError] = useState("");
  const [openId, setOpenId] = useState<string | null>(null);
  const [links, setLinks] = useState<ChangeOrderLink[]>([]);
  const [creating, setCreating] = useState(false);
  const [busy, setBusy] = useState(false);

  const reload = useCallback(async () => {
    try {
      setOrders(await listChangeOrders(supabase, project.id));
      setError("");
    } catch (failure) {
      setError(errorText(failure) || text.loadError);
    }
  }, [project.id, text.loadError]);
  useEffect(() => {
    void reload();
  }, [reload]);
  const reloadLinks = useCallback(async (id: string) => {
    try {
      setLinks(await listChangeOrderLinks(supabase, id));
    } catch (failure) {
      setError(errorText(failure));
    }
  }, []);
  useEffect(() => {
    if (openId) void reloadLinks(openId);
  }, [openId, reloadLinks]);

  const run = async (action: () => Promise<unknown>, fallback: string) => {
    setBusy(true);
    setError("");
    try {
      await action();
    } catch (failure) {
      setError(errorText(failure) || fallback);
    } finally {
      setBusy(false);
    }
  };

  const open = orders?.find((o) => o.id === openId) ?? null;
  const statusBadge = (status: string) => (
    <Chip fill color={TONE_COLORS[changeOrderTone(status)]}>{text.status[status as keyof typeof text.status] ?? status}</Chip>
  );

  if (open) {
    const typeLabel = (type: string) => text.linkType[type as ChangeOrderLinkType] ?? type;
    const alreadyLinked = preset && links.some((l) => l.linked_type === preset.type && l.linked_id === preset.id);
    return (
      <div className="rec-tab">
        <p className="rec-muted">
          <button type="button" className="rec-link" onClick={() => setOpenId(null)}>{project.name}</button> › {text.panelTitle} › #{open.number}
        </p>
        <div className="rec-drawer__head">
          <h2>{open.title}</h2>
          {statusBadge(open.status)}
        </div>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <p className="rec-text">{open.description}</p>
        <div className="rec-row">
          {changeOrderActions(open.status, canManage).map((action) => (
            <ShellButton key={action} size="sm" variant={action === "approve" ? "primary" : "secondary"} disabled={busy}
              onClick={() => void run(async () => {
                await runChangeOrderAction(supabase, open.id, action);
                await reload();
              }, text.actionError)}>
              {text.action[action]}
            </ShellButton>
          ))}
        </div>
        <section className="rec-section">
          <h3>{text.links.title}</h3>
          {links.length === 0 && <p className="rec-muted">{text.links.empty}</p>}
          <ul className="rec-list">
            {links.map((link) => (
              <li key={link.id} className="rec-row">
                <span>{typeLabel(link.linked_type)} {shortLinkId(link.linked_id)}</span>
                {canManage && (
                  <ShellButton size="sm" variant="ghost" disabled={busy} onClick={() => void run(async () => {
                    await removeChangeOrderLink(supabase, link.id);
                    await reloadLinks(open.id);
                  }, text.actionError)}>
                    {text.links.remove}
                  </ShellButton>
                )}
              </li>
            ))}
          </ul>
          {preset && canManage && !alreadyLinked && open.status !== "closed" && open.status !== "void" && (
            <ShellButton size="sm" disabled={busy} onClick={() => void run(async () => {
              await addChangeOrderLink(supabase, open.id, preset.type, preset.id);
              await reloadLinks(open.id);
            }, text.actionError)}>
              {text.links.addPreset(presetLinkLabel(preset, typeLabel(preset.type)))}
            </ShellButton>
          )}
        </section>
        {canDelete && (
          <ShellButton size="sm" variant="danger" disabled={busy} onClick={async () => {
            if (!(await confirm({ title: text.delete.confirmTitle, message: text.delete.confirmBody, danger: true, confirmLabel: text.delete.confirm }))) return;
            await run(async () => {
              await deleteChangeOrder(supabase, open.id);
              setOpenId(null);
              await reload();
            }, text.deleteError);
          }}>
            {text.delete.label}
          </ShellButton>
        )}
      </div>
    );
  }

  return (
    <div className="rec-tab">
      <div className="rec-head">
        <h2>{text.count(orders?.length ?? 0)}</h2>
        {canManage && <ShellButton size="sm" variant="primary" icon="plus" onClick={() => setCreating(true)}>{text.new}</ShellButton>}
      </div>
      {error && <p className="rec-error" role="alert">{error}</p>}
      {orders === null && !error && <p className="rec-muted">{text.loading}</p>}
      {orders?.length === 0 && (
        <div className="rec-note">
          <p><strong>{text.empty}</strong></p>
          <p>{text.intro}</p>
          <p>{text.emptyHint}</p>
        </div>
      )}
      <ul className="rec-list">
        {orders?.map((order) => (
          <li key={order.id}>
            <button type="button" className="rec-row rec-link" onClick={() => setOpenId(order.id)}>
              <span>#{order.number}</span> <span>{order.title}</span> {statusBadge(order.status)}
            </button>
          </li>
        ))}
      </ul>
      {creating && (
        <ChangeOrderCreateDialog
          projectId={project.id}
          preset={preset}
          onClose={() => setCreating(false)}
          onCreated={async (id) => {
            setCreating(false);
            await reload();
            setOpenId(id);
          }}
          onFailed={setError}
        />
      )}
    </div>
  );
}

function ChangeOrderCreateDialog({ projectId, preset, onClose, onCreated, onFailed }: {
  projectId: string;
  preset?: ChangeOrderPreset;
  onClose: () => void;
  onCreated: (id: string) => void | Promise<void>;
  onFailed: (message: string) => void;
}) {
  const text = useDictionary().changeOrder;
  const [title, setTitle] = useState("");
  const [reason, setReason] = useState<ChangeOrderReason>("other");
  const [amount, setAmount] = useState("");
  const [description, setDescription] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (!title.trim()) return setError(text.titleRequired);
    setBusy(true);
    try {
      const { id } = await createChangeOrder(supabase, {
        projectId,
        title: title.trim(),
        reasonType: reason,
        description,
        impactAmount: parseLooseNumber(amount),
        links: preset ? [{ linked_type: preset.type, linked_id: preset.id }] : [],
      });
      await onCreated(id);
    } catch (failure) {
      const message = errorText(failure) || text.createError;
      setError(message);
      onFailed(message);
    } finally {
      setBusy(false);
    }
  };
  return (
    <ShellDialog
      title={text.new}
      onClose={onClose}
      footer={
        <>
          <ShellButton variant="ghost" onClick={onClose}>{text.cancel}</ShellButton>
          <ShellButton variant="primary" type="submit" form="co-create-form" disabled={busy}>{busy ? text.creating : text.create}</ShellButton>
        </>
      }
    >
      <form id="co-create-form" className="rec-form" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <label>{text.field.title}<input autoFocus value={title} onChange={(e) => setTitle(e.target.value)} /></label>
        <label>{text.field.reason}
          <select value={reason} onChange={(e) => setReason(e.target.value as ChangeOrderReason)}>
            {CHANGE_ORDER_REASONS.map((r) => <option key={r} value={r}>{text.reason[r]}</option>)}
          </select>
        </label>
        <label>{text.field.amount}<input inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></label>
        <label>{text.field.description}<textarea rows={3} value={description} onChange={(e) => setDescription(e.target.value)} /></label>
      </form>
    </ShellDialog>
  );
}
