// Members and invitations of the project: invite, roles, removal, transfer and leaving.
import { useState } from "react";
import { invitationLink } from "../../core/router/invite-link";
import { hasProjectPermission, PROJECT_ROLES, projectRoleDescription, projectRoleLabel } from "../../core/identity/project-roles";
import { Avatar } from "../../core/ui/shell/Avatar";
import { RoleBadge } from "../../core/ui/shell/RoleBadge";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import type { MemberEntry } from "../service";
import type { ProjectTabContext } from "../page/tab-context";
import { useDictionary } from "../../text/lang";
import { fillPlaceholders } from "../../text/translator";
import { GroupsDialog } from "./GroupsDialog";

export { invitationLink };

type Armed = { kind: "transfer" | "leave"; id: string } | null;

export function MembersTab(ctx: ProjectTabContext) {
  const { t, lang, project, meId } = ctx;
  const manager = hasProjectPermission(project.myRole, "manageMembers");
  const iAmOwner = project.myRole === "owner";
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<string>("editor");
  const [error, setError] = useState("");
  const [copied, setCopied] = useState<string | null>(null);
  const [armed, setArmed] = useState<Armed>(null);
  const [groupsOpen, setGroupsOpen] = useState(false);
  const groupText = useDictionary().groups;
  const active = project.members.filter((m) => m.status === "active");
  const invited = project.members.filter((m) => m.status === "invited");
  const roleOptions = PROJECT_ROLES.filter((r) => r !== "owner").map((r) => ({ value: r, label: projectRoleLabel(r, lang) }));

  const invite = async () => {
    const address = email.trim();
    if (!address) return;
    setError("");
    try {
      await ctx.onInvite(address, role);
      setEmail("");
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : t("sh_err_invite"));
    }
  };
  const copyLink = async (member: MemberEntry) => {
    try {
      const token = await ctx.onCopyInviteLink(member.id);
      await navigator.clipboard.writeText(invitationLink(project.id, token));
      setCopied(member.id);
      setTimeout(() => setCopied((c) => (c === member.id ? null : c)), 1600);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : t("sh_err_invite"));
    }
  };

  const row = (m: MemberEntry) => {
    const isMe = m.id === meId;
    const isOwner = m.role === "owner";
    const pending = m.status === "invited";
    return (
      <div key={m.id} className="pj-row" data-member-id={m.id}>
        <Avatar user={m} size={32} />
        <div className="pj-row__main">
          <span className="pj-row__title">
            {m.name} {isMe && t("m_you")}
          </span>
          <span className="pj-row__sub">
            {m.email}
            {m.org && ` · ${m.org}`}
          </span>
        </div>
        {manager && !isOwner && !isMe && !pending ? (
          <ShellSelect value={m.role} onChange={(next) => ctx.onChangeRole(m.id, next)} label={t("m_role")} options={roleOptions} />
        ) : (
          <RoleBadge role={m.role} lang={lang} />
        )}
        <span className="pj-row__sub">{t(pending ? "m_pending" : "m_active")}</span>
        {pending && manager && (
          <ShellButton size="sm" onClick={() => void copyLink(m)}>
            {copied === m.id ? t("m_copied") : t("m_copy_link")}
          </ShellButton>
        )}
        {manager && !isOwner && !isMe && (
          <ShellButton size="sm" variant="danger" onClick={() => (pending ? ctx.onRevoke(m.id) : ctx.onRemove(m.id))}>
            {pending ? t("m_cancel") : t("m_remove")}
          </ShellButton>
        )}
        {iAmOwner && !pending && !isMe && !isOwner &&
          (armed?.kind === "transfer" && armed.id === m.id ? (
            <ShellButton size="sm" variant="primary" onClick={() => (setArmed(null), ctx.onTransferOwnership(m.id))}>
              {t("m_transfer_confirm")}
            </ShellButton>
          ) : (
            <ShellButton size="sm" title={t("m_transfer_tip")} onClick={() => setArmed({ kind: "transfer", id: m.id })}>
              {t("m_transfer")}
            </ShellButton>
          ))}
        {isMe && !iAmOwner &&
          (armed?.kind === "leave" ? (
            <ShellButton size="sm" variant="danger" onClick={() => (setArmed(null), ctx.onLeave())}>
              {t("m_leave_confirm")}
            </ShellButton>
          ) : (
            <ShellButton size="sm" onClick={() => setArmed({ kind: "leave", id: m.id })}>
              {t("m_leave")}
            </ShellButton>
          ))}
      </div>
    );
  };

  return (
    <div className="pj-section">
      <div>
        <h2 className="pj-section__head">{t("m_title")}</h2>
        <p className="pj-aside">
          {t("m_sub")} · {fillPlaceholders(t("m_active_count"), { n: active.length })}
          {invited.length > 0 && ` · ${fillPlaceholders(t("m_pending_count"), { n: invited.length })}`}
        </p>
      </div>
      <form className="pj-toolbar" onSubmit={(e) => (e.preventDefault(), void invite())} title={manager ? undefined : t("m_only_owner")}>
        <ShellInput type="email" aria-label={t("m_invite_email_ph")} placeholder={t("m_invite_email_ph")} disabled={!manager} value={email} onChange={(e) => setEmail(e.target.value)} />
        <ShellSelect value={role} onChange={setRole} label={t("m_invite_role")} options={roleOptions} disabled={!manager} />
        <ShellButton type="submit" variant="primary" disabled={!manager || email.trim() === ""}>
          {t("m_invite_btn")}
        </ShellButton>
        {!manager && <span className="pj-aside">{t("m_only_owner")}</span>}
      </form>
      {error && (
        <p className="pj-form__error" role="alert">
          {error}
        </p>
      )}
      <div className="pj-toolbar">
        <ShellButton icon="users" onClick={() => setGroupsOpen(true)}>
          {groupText.manageBtn}
        </ShellButton>
      </div>
      {groupsOpen && <GroupsDialog projectId={project.id} members={project.members} canManage={iAmOwner || project.myRole === "editor"} onClose={() => setGroupsOpen(false)} />}
      <div className="pj-rows">
        {active.map(row)}
        {invited.length > 0 && <div className="pj-divider">{t("m_pending")}</div>}
        {invited.map(row)}
      </div>
      <aside className="pj-aside">
        <h3 className="pj-section__head">{t("m_role_legend")}</h3>
        <ul>
          {PROJECT_ROLES.map((r) => (
            <li key={r}>
              <strong>{projectRoleLabel(r, lang)}</strong> — {projectRoleDescription(r, lang)}
            </li>
          ))}
        </ul>
        <p>{t("m_rls_note")}</p>
      </aside>
    </div>
  );
}
