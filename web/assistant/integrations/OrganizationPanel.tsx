// The profile's organisation card: my organisations, creating and joining one, members and
// invitations of one I manage, and moving my projects between organisations.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import type { MemberIdentity } from "../../core/identity/identities";
import { isOrgManager, orgRoleLabelKey, type OrgRole } from "../../core/identity/org-roles";
import {
  createOrgsService,
  type MyOrg,
  type OrgInvitation,
  type OrgMember,
  type OrgsService,
  type ProjectWithOrg,
} from "../../core/identity/orgs-service";
import { Icon } from "../../core/ui/icon";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellBadge } from "../../core/ui/shell/ShellControls";
import { Field, ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { Spinner } from "../../core/ui/shell/Spinner";
import { useCopied } from "../../markups/collab/useCopied";
import type { Translator } from "../../text/translator";
import {
  CODE_COPIED_MS,
  DEFAULT_INVITE_ROLE,
  INVITABLE_ROLES,
  invitationEmail,
  managedOrgs,
  memberAction,
  memberName,
  ownProjects,
  projectLabel,
} from "./org-panel-rules";
import "./integrations.css";

export interface OrganizationPanelProps {
  t: Translator;
  /** The organisations service; null (no backend) shows the demo note. Defaults to the app's client. */
  service?: OrgsService | null;
}

const defaultService = supabase ? createOrgsService(supabase) : null;
const messageOf = (caught: unknown) => (caught instanceof Error ? caught.message : String(caught));

export function OrganizationPanel({ t, service = defaultService }: OrganizationPanelProps) {
  const [me, setMe] = useState<string | null>(null);
  const [orgs, setOrgs] = useState<MyOrg[]>([]);
  const [identities, setIdentities] = useState<Map<string, MemberIdentity>>(new Map());
  const [projects, setProjects] = useState<ProjectWithOrg[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<string | null>(null);

  const reload = useCallback(
    async (select?: string) => {
      if (!service) return;
      setLoading(true);
      setFailure(null);
      try {
        const [uid, mine, people] = await Promise.all([service.currentUserId(), service.listMyOrgs(), service.orgMemberIdentities()]);
        setMe(uid);
        setOrgs(mine);
        setIdentities(people);
        setSelected((current) => {
          const wanted = select ?? current;
          return mine.some((o) => o.org_id === wanted) ? wanted : (mine[0]?.org_id ?? null);
        });
        setProjects(await service.listProjectsWithOrg());
      } catch (caught) {
        setFailure(messageOf(caught));
      } finally {
        setLoading(false);
      }
    },
    [service],
  );
  useEffect(() => void reload(), [reload]);

  if (!service) {
    return (
      <Panel title={t("org_title")}>
        <p className="ig-note">{t("org_mock_note")}</p>
      </Panel>
    );
  }
  const current = orgs.find((o) => o.org_id === selected);

  return (
    <Panel title={t("org_title")} right={loading ? <Spinner /> : undefined}>
      <p className="ig-note">{t("org_sub")}</p>
      {failure && (
        <p className="ig-error" role="alert">
          {failure}
        </p>
      )}
      {orgs.length === 0 ? (
        <p className="ig-empty">{t("org_none")}</p>
      ) : (
        <ul className="ig-list">
          {orgs.map((org) => (
            <li key={org.org_id} className={org.org_id === selected ? "ig-item ig-item--selected" : "ig-item"}>
              <button type="button" className="ig-item__main" aria-pressed={org.org_id === selected} onClick={() => setSelected(org.org_id)}>
                <Icon name="users" size={16} />
                <span className="ig-item__name">{org.name}</span>
                {org.business_no && <span className="ig-note">{org.business_no}</span>}
                <ShellBadge variant={isOrgManager(org.role) ? "accent" : "neutral"}>{t(orgRoleLabelKey(org.role))}</ShellBadge>
              </button>
            </li>
          ))}
        </ul>
      )}
      <CreateAndJoin t={t} service={service} onCreated={(id) => void reload(id)} onJoined={() => void reload()} />
      {current && <MembersAndInvitations t={t} service={service} org={current} me={me} identities={identities} onLeft={() => void reload()} />}
      <MoveProjects t={t} service={service} orgs={orgs} projects={ownProjects(projects, me)} onMoved={() => void reload()} />
    </Panel>
  );
}

interface SectionProps {
  t: Translator;
  service: OrgsService;
}

function CreateAndJoin({ t, service, onCreated, onJoined }: SectionProps & { onCreated: (id: string) => void; onJoined: () => void }) {
  const toast = useToast();
  const [name, setName] = useState("");
  const [bizNo, setBizNo] = useState("");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);

  const create = async () => {
    if (busy || !name.trim()) return;
    setBusy(true);
    try {
      const id = await service.createOrg(name.trim(), bizNo.trim() || null);
      toast.success(t("org_create_ok"));
      setName("");
      setBizNo("");
      onCreated(id);
    } catch (caught) {
      toast.error(messageOf(caught));
    } finally {
      setBusy(false);
    }
  };
  const accept = async () => {
    if (busy || !code.trim()) return;
    setBusy(true);
    try {
      await service.acceptOrgInvitation(code.trim());
      toast.success(t("org_accept_ok"));
      setCode("");
      onJoined();
    } catch (caught) {
      toast.error(messageOf(caught));
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <section className="ig-section">
        <h3 className="ig-section__title">{t("org_create")}</h3>
        <Field label={t("org_create_name")}>
          <ShellInput
            value={name}
            placeholder={t("org_create_name_ph")}
            aria-label={t("org_create_name")}
            onChange={(e) => setName(e.target.value)}
            onEnter={() => void create()}
          />
        </Field>
        <Field label={t("org_create_bizno")}>
          <ShellInput value={bizNo} placeholder={t("org_create_bizno_ph")} aria-label={t("org_create_bizno")} onChange={(e) => setBizNo(e.target.value)} />
        </Field>
        <div className="ig-row">
          <ShellButton variant="primary" disabled={busy || !name.trim()} onClick={() => void create()}>
            {t("org_create_btn")}
          </ShellButton>
        </div>
      </section>
      <section className="ig-section">
        <h3 className="ig-section__title">{t("org_accept")}</h3>
        <div className="ig-row">
          <ShellInput
            value={code}
            placeholder={t("org_accept_ph")}
            aria-label={t("org_accept")}
            onChange={(e) => setCode(e.target.value)}
            onEnter={() => void accept()}
          />
          <ShellButton disabled={busy || !code.trim()} onClick={() => void accept()}>
            {t("org_accept_btn")}
          </ShellButton>
        </div>
      </section>
    </>
  );
}

function MembersAndInvitations({
  t,
  service,
  org,
  me,
  identities,
  onLeft,
}: SectionProps & { org: MyOrg; me: string | null; identities: Map<string, MemberIdentity>; onLeft: () => void }) {
  const toast = useToast();
  const confirm = useConfirm();
  const { copiedKey, copy } = useCopied(CODE_COPIED_MS);
  const [members, setMembers] = useState<OrgMember[]>([]);
  const [invitations, setInvitations] = useState<OrgInvitation[]>([]);
  // Codes are kept hashed on the server: a code is known here only right after it was issued.
  const [codes, setCodes] = useState<Record<string, string>>({});
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<OrgRole>(DEFAULT_INVITE_ROLE);
  const manager = isOrgManager(org.role);

  const load = useCallback(async () => {
    try {
      const [m, i] = await Promise.all([service.listOrgMembers(org.org_id), manager ? service.listOrgInvitations(org.org_id) : []]);
      setMembers(m);
      setInvitations(i);
    } catch (caught) {
      toast.error(messageOf(caught));
    }
  }, [service, org.org_id, manager, toast]);
  useEffect(() => {
    setMembers([]);
    setInvitations([]);
    void load();
  }, [load]);

  const removeMember = async (member: OrgMember, leaving: boolean) => {
    const key = leaving ? "org_leave" : "org_member_remove";
    const yes = await confirm({ title: t(key), confirmLabel: t(key), message: t(`${key}_confirm`), danger: true });
    if (!yes) return;
    try {
      await service.removeOrgMember(org.org_id, member.user_id);
      toast.success(t(`${key}_ok`));
      if (leaving) onLeft();
      else void load();
    } catch (caught) {
      toast.error(messageOf(caught));
    }
  };
  const address = invitationEmail(email);
  const invite = async () => {
    if (!address) return;
    try {
      const created = await service.createOrgInvitation(org.org_id, address, role);
      const code = created.token;
      if (code) setCodes((known) => ({ ...known, [created.id]: code }));
      toast.success(t("org_invite_ok"));
      setEmail("");
      void load();
    } catch (caught) {
      toast.error(messageOf(caught));
    }
  };
  const copyCode = async (invitation: OrgInvitation) => {
    let code = codes[invitation.id];
    if (!code) {
      const replace = await confirm({
        title: t("org_code_replace_title"),
        message: t("org_code_replace_confirm"),
        confirmLabel: t("org_code_replace_yes"),
      });
      if (!replace) return;
      try {
        code = await service.issueOrgInvitationCode(invitation.id);
      } catch (caught) {
        return void toast.error(messageOf(caught));
      }
      const fresh = code;
      setCodes((known) => ({ ...known, [invitation.id]: fresh }));
    }
    const text = code;
    if (!(await copy(invitation.id, () => text))) toast.error(t("org_copy_failed"));
  };
  const revoke = async (invitation: OrgInvitation) => {
    try {
      await service.revokeOrgInvitation(invitation.id);
      void load();
    } catch (caught) {
      toast.error(messageOf(caught));
    }
  };

  return (
    <>
      <section className="ig-section">
        <h3 className="ig-section__title">
          {t("org_members")} — {org.name}
        </h3>
        <ul className="ig-list">
          {members.map((member) => {
            const action = memberAction(member, org.role, me);
            const known = identities.get(member.user_id);
            return (
              <li key={member.user_id} className="ig-item" data-member-role={member.role}>
                <Icon name="user" size={16} />
                <span className="ig-item__name">{member.user_id === me ? t("org_me") : memberName(member, identities)}</span>
                {known?.name && known.email && <span className="ig-note">{known.email}</span>}
                <ShellBadge variant={isOrgManager(member.role) ? "accent" : "neutral"}>{t(orgRoleLabelKey(member.role))}</ShellBadge>
                {action && (
                  <ShellButton size="sm" variant="danger" onClick={() => void removeMember(member, action === "leave")}>
                    {t(action === "leave" ? "org_leave" : "org_member_remove")}
                  </ShellButton>
                )}
              </li>
            );
          })}
        </ul>
      </section>
      {manager && (
        <section className="ig-section">
          <h3 className="ig-section__title">{t("org_invite")}</h3>
          <div className="ig-row">
            <ShellInput
              type="email"
              value={email}
              placeholder={t("org_invite_email_ph")}
              aria-label={t("org_invite_email_ph")}
              onChange={(e) => setEmail(e.target.value)}
              onEnter={() => void invite()}
            />
            <ShellSelect value={role} onChange={setRole} label={t("org_invite")} options={INVITABLE_ROLES.map((r) => ({ value: r, label: t(orgRoleLabelKey(r)) }))} />
            <ShellButton variant="primary" disabled={!address} onClick={() => void invite()}>
              {t("org_invite_btn")}
            </ShellButton>
          </div>
          <p className="ig-note">{t("org_invite_note")}</p>
          <ul className="ig-list">
            {invitations
              .filter((i) => i.status === "pending")
              .map((invitation) => (
                <li key={invitation.id} className="ig-item" data-invitation={invitation.email}>
                  <span className="ig-item__name">{invitation.email}</span>
                  <ShellBadge>{t(orgRoleLabelKey(invitation.role))}</ShellBadge>
                  {codes[invitation.id] && (
                    <>
                      <ShellBadge variant="accent">{t("org_code_new")}</ShellBadge>
                      <code className="ig-mono ig-block" data-testid="org-invitation-code">
                        {codes[invitation.id]}
                      </code>
                    </>
                  )}
                  <ShellButton size="sm" onClick={() => void copyCode(invitation)}>
                    {copiedKey === invitation.id ? t("org_copied") : t("org_copy")}
                  </ShellButton>
                  <ShellButton size="sm" onClick={() => void revoke(invitation)}>
                    {t("org_invite_revoke")}
                  </ShellButton>
                </li>
              ))}
          </ul>
        </section>
      )}
    </>
  );
}

function MoveProjects({ t, service, orgs, projects, onMoved }: SectionProps & { orgs: MyOrg[]; projects: ProjectWithOrg[]; onMoved: () => void }) {
  const toast = useToast();
  const [project, setProject] = useState("");
  const [target, setTarget] = useState("");
  const targets = managedOrgs(orgs);
  if (targets.length === 0 || projects.length === 0) return null;

  const move = async () => {
    if (!project) return;
    try {
      await service.moveProjectToOrg(project, target || null);
      toast.success(t("org_move_ok"));
      onMoved();
    } catch (caught) {
      toast.error(messageOf(caught));
    }
  };
  return (
    <section className="ig-section">
      <h3 className="ig-section__title">{t("org_move")}</h3>
      <div className="ig-row">
        <ShellSelect
          value={project}
          onChange={setProject}
          label={t("org_move_project_ph")}
          options={[{ value: "", label: t("org_move_project_ph") }, ...projects.map((p) => ({ value: p.id, label: projectLabel(p, orgs) }))]}
        />
        <Icon name="chevRight" size={16} />
        <ShellSelect
          value={target}
          onChange={setTarget}
          label={t("org_move")}
          options={[{ value: "", label: t("org_move_personal") }, ...targets.map((o) => ({ value: o.org_id, label: o.name }))]}
        />
        <ShellButton variant="primary" disabled={!project} onClick={() => void move()}>
          {t("org_move_btn")}
        </ShellButton>
      </div>
      <p className="ig-note">{t("org_move_note")}</p>
    </section>
  );
}
