// The profile's API-token card: agents, their project grants, issuing and revoking tokens.
import { formatDate } from "../../text/language";
import { useLang } from "../../text/lang";
import { useCallback, useEffect, useId, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellBadge, ShellToggle } from "../../core/ui/shell/ShellControls";
import { Field, ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import type { Translator } from "../../text/translator";
import { IssuedTokenDialog } from "./IssuedTokenDialog";
import { ScopeEditor, scopeLabel } from "./ScopeEditor";
import { DEFAULT_SCOPES, tokenState, type ApiTokenScope, type TokenTtl } from "./scopes";
import { createTokensService, EMPTY_NAME, type Agent, type AgentGrant, type ApiToken, type IssuedToken, type ProjectChoice, type TokensService } from "./tokens-service";
import "./integrations.css";

export const NAME_MAX = 100;

export interface ApiTokensPanelProps {
  t: Translator;
  /** The backend's services; null (no backend) shows the demo note. Defaults to the app's client. */
  service?: TokensService | null;
}

const defaultService = supabase ? createTokensService(supabase) : null;

export function ApiTokensPanel({ t, service = defaultService }: ApiTokensPanelProps) {
  const toast = useToast();
  const [agents, setAgents] = useState<Agent[]>([]);
  const [tokens, setTokens] = useState<ApiToken[]>([]);
  const [projects, setProjects] = useState<ProjectChoice[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [issued, setIssued] = useState<string | null>(null);

  useEffect(() => {
    if (!service) return;
    let live = true;
    void Promise.all([service.listAgents(), service.listApiTokens(), service.listProjects()]).then(([a, tk, p]) => {
      if (!live) return;
      setAgents(a);
      setTokens(tk);
      setProjects(p);
      setSelected((current) => current ?? a[0]?.id ?? null);
    });
    return () => {
      live = false;
    };
  }, [service]);

  if (!service) {
    return (
      <Panel title={t("apitoken_title")}>
        <p className="ig-note">{t("apitoken_demo_note")}</p>
      </Panel>
    );
  }
  const failed = (error: string, fallback: string) => toast.error(error || t(fallback));

  return (
    <Panel title={t("apitoken_title")}>
      <p className="ig-note">{t("apitoken_sub")}</p>
      <AgentsSection
        t={t}
        service={service}
        agents={agents}
        selected={selected}
        onSelect={setSelected}
        onAgents={setAgents}
        onAgentDeleted={(id, rest) => {
          setTokens((list) => list.filter((token) => token.agent_id !== id));
          setSelected((current) => (current === id ? (rest[0]?.id ?? null) : current));
        }}
        failed={failed}
      />
      <GrantsSection t={t} service={service} agentId={selected} projects={projects} />
      <IssueSection
        t={t}
        service={service}
        agents={agents}
        selected={selected}
        failed={failed}
        onIssued={(token) => {
          setIssued(token.token);
          const now = new Date().toISOString();
          setTokens((list) => [{ ...token, revoked_at: null, last_used_at: null, created_at: now }, ...list]);
        }}
      />
      <TokenList t={t} service={service} agents={agents} tokens={tokens} onTokens={setTokens} failed={failed} />
      <IssuedTokenDialog t={t} token={issued} onDone={() => setIssued(null)} />
    </Panel>
  );
}

interface SectionProps {
  t: Translator;
  service: TokensService;
  failed: (error: string, fallback: string) => void;
}

function AgentsSection({
  t,
  service,
  agents,
  selected,
  onSelect,
  onAgents,
  onAgentDeleted,
  failed,
}: SectionProps & {
  agents: Agent[];
  selected: string | null;
  onSelect: (id: string) => void;
  onAgents: (update: (list: Agent[]) => Agent[]) => void;
  onAgentDeleted: (id: string, rest: Agent[]) => void;
}) {
  const toast = useToast();
  const confirm = useConfirm();
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);

  const create = async () => {
    if (busy) return;
    setBusy(true);
    const result = await service.createAgent(name);
    setBusy(false);
    if (!result.ok) {
      toast.error(result.error === EMPTY_NAME ? t("profile_name_empty") : result.error || t("profile_save_failed"));
      return;
    }
    onAgents((list) => [...list, result.data]);
    onSelect(result.data.id);
    setName("");
    toast.success(t("apitoken_agent_created"));
  };

  const setStatus = async (agent: Agent, on: boolean) => {
    const status = on ? "active" : "disabled";
    onAgents((list) => list.map((a) => (a.id === agent.id ? { ...a, status } : a)));
    const result = await service.setAgentStatus(agent.id, status);
    if (!result.ok) {
      onAgents((list) => list.map((a) => (a.id === agent.id ? { ...a, status: agent.status } : a)));
      failed(result.error, "profile_save_failed");
    }
  };

  const remove = async (agent: Agent) => {
    const yes = await confirm({
      title: t("apitoken_agent_delete"),
      message: t("apitoken_agent_delete_confirm"),
      confirmLabel: t("apitoken_agent_delete"),
      danger: true,
    });
    if (!yes) return;
    const result = await service.deleteAgent(agent.id);
    if (!result.ok) return failed(result.error, "profile_save_failed");
    const rest = agents.filter((a) => a.id !== agent.id);
    onAgents(() => rest);
    onAgentDeleted(agent.id, rest);
    toast.success(t("apitoken_agent_deleted"));
  };

  return (
    <section className="ig-section">
      <h3 className="ig-section__title">{t("apitoken_agents")}</h3>
      <p className="ig-note">{t("apitoken_agents_desc")}</p>
      <div className="ig-row">
        <ShellInput
          value={name}
          maxLength={NAME_MAX}
          placeholder={t("apitoken_agent_name_ph")}
          aria-label={t("apitoken_agent_name_ph")}
          onChange={(e) => setName(e.target.value)}
          onEnter={() => void create()}
        />
        <ShellButton variant="primary" disabled={busy} onClick={() => void create()}>
          {t("apitoken_agent_create")}
        </ShellButton>
      </div>
      {agents.length === 0 ? (
        <p className="ig-empty">{t("apitoken_agent_none")}</p>
      ) : (
        <ul className="ig-list">
          {agents.map((agent) => (
            <li key={agent.id} className={agent.id === selected ? "ig-item ig-item--selected" : "ig-item"}>
              <button type="button" className="ig-item__main" aria-pressed={agent.id === selected} onClick={() => onSelect(agent.id)}>
                <span className="ig-item__name">{agent.name}</span>
                <ShellBadge variant={agent.status === "active" ? "accent" : "neutral"}>
                  {t(agent.status === "active" ? "apitoken_agent_active" : "apitoken_agent_disabled")}
                </ShellBadge>
              </button>
              <ShellToggle checked={agent.status === "active"} onChange={(on) => void setStatus(agent, on)} aria-label={agent.name} />
              <ShellButton size="sm" variant="danger" onClick={() => void remove(agent)}>
                {t("apitoken_agent_delete")}
              </ShellButton>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** A grant's project name: from the join, else the project list, else the id's first 8 characters. */
export function grantProjectName(grant: AgentGrant, projects: readonly ProjectChoice[]): string {
  return grant.project?.name ?? projects.find((p) => p.id === grant.project_id)?.name ?? grant.project_id.slice(0, 8);
}

function GrantsSection({ t, service, agentId, projects }: Omit<SectionProps, "failed"> & { agentId: string | null; projects: ProjectChoice[] }) {
  const toast = useToast();
  const [grants, setGrants] = useState<AgentGrant[]>([]);
  const [pick, setPick] = useState("");
  useEffect(() => {
    let live = true;
    setGrants([]);
    if (agentId) void service.listGrants(agentId).then((list) => live && setGrants(list));
    return () => {
      live = false;
    };
  }, [service, agentId]);
  const open = projects.filter((p) => !grants.some((g) => g.project_id === p.id));

  const add = async () => {
    if (!agentId || !pick) return;
    const result = await service.addGrant(agentId, pick);
    if (!result.ok) {
      toast.error(/row-level security/i.test(result.error) ? t("apitoken_grant_denied") : result.error);
      return;
    }
    setGrants((list) => [...list, result.data]);
    setPick("");
    toast.success(t("apitoken_grant_added"));
  };
  const revoke = async (grant: AgentGrant) => {
    const result = await service.removeGrant(grant.id);
    if (!result.ok) return void toast.error(result.error);
    setGrants((list) => list.filter((g) => g.id !== grant.id));
  };

  return (
    <section className="ig-section">
      <h3 className="ig-section__title">{t("apitoken_grants")}</h3>
      <p className="ig-note">{t(agentId ? "apitoken_grants_desc" : "apitoken_grants_pick")}</p>
      {agentId && (
        <>
          {grants.length === 0 ? (
            <p className="ig-empty">{t("apitoken_grant_none")}</p>
          ) : (
            <ul className="ig-list">
              {grants.map((grant) => (
                <li key={grant.id} className="ig-item">
                  <span className="ig-item__name">{grantProjectName(grant, projects)}</span>
                  <ShellButton size="sm" onClick={() => void revoke(grant)}>
                    {t("apitoken_grant_revoke")}
                  </ShellButton>
                </li>
              ))}
            </ul>
          )}
          <div className="ig-row">
            <ShellSelect
              value={pick}
              onChange={setPick}
              label={t("apitoken_grant_select")}
              options={[{ value: "", label: t("apitoken_grant_select") }, ...open.map((p) => ({ value: p.id, label: p.name }))]}
            />
            <ShellButton disabled={!pick} onClick={() => void add()}>
              {t("apitoken_grant_add")}
            </ShellButton>
          </div>
        </>
      )}
    </section>
  );
}

function IssueSection({
  t,
  service,
  agents,
  selected,
  failed,
  onIssued,
}: SectionProps & { agents: Agent[]; selected: string | null; onIssued: (token: IssuedToken) => void }) {
  const nameId = useId();
  const agentId = useId();
  const [name, setName] = useState("");
  const [agent, setAgent] = useState<string | null>(null);
  const [scopes, setScopes] = useState<ApiTokenScope[]>([...DEFAULT_SCOPES]);
  const [ttl, setTtl] = useState<TokenTtl>(720);
  const [busy, setBusy] = useState(false);
  const chosenAgent = agent && agents.some((a) => a.id === agent) ? agent : (selected ?? agents[0]?.id ?? null);
  const ready = !busy && name.trim() !== "" && chosenAgent !== null && scopes.length > 0;

  const create = async () => {
    if (!ready || !chosenAgent) return;
    setBusy(true);
    const result = await service.issueToken(name.trim(), chosenAgent, scopes, ttl);
    setBusy(false);
    if (!result.ok) return failed(result.error, "apitoken_create_failed");
    setName("");
    onIssued(result.data);
  };

  if (agents.length === 0) return null;
  return (
    <section className="ig-section">
      <h3 className="ig-section__title">{t("apitoken_issue")}</h3>
      <p className="ig-note">{t("apitoken_issue_desc")}</p>
      <Field label={t("apitoken_name")} htmlFor={nameId}>
        <ShellInput id={nameId} value={name} maxLength={NAME_MAX} placeholder={t("apitoken_name_ph")} onChange={(e) => setName(e.target.value)} />
      </Field>
      <Field label={t("apitoken_agent")} htmlFor={agentId}>
        <ShellSelect id={agentId} value={chosenAgent ?? ""} onChange={setAgent} options={agents.map((a) => ({ value: a.id, label: a.name }))} />
      </Field>
      <Field label={t("apitoken_scopes")}>
        <ScopeEditor t={t} value={scopes} onChange={setScopes} />
      </Field>
      <Field label={t("apitoken_ttl")}>
        <ShellSelect
          value={String(ttl)}
          label={t("apitoken_ttl")}
          onChange={(v) => setTtl(Number(v) as TokenTtl)}
          options={[
            { value: "720", label: t("apitoken_ttl_30") },
            { value: "2160", label: t("apitoken_ttl_90") },
          ]}
        />
      </Field>
      <div className="ig-row">
        <ShellButton variant="primary" disabled={!ready} onClick={() => void create()}>
          {t("apitoken_create")}
        </ShellButton>
      </div>
    </section>
  );
}

function TokenList({
  t,
  service,
  agents,
  tokens,
  onTokens,
  failed,
}: SectionProps & { agents: Agent[]; tokens: ApiToken[]; onTokens: (update: (list: ApiToken[]) => ApiToken[]) => void }) {
  const toast = useToast();
  const confirm = useConfirm();
  const agentName = useMemo(() => new Map(agents.map((a) => [a.id, a.name])), [agents]);
  const { lang } = useLang();
  const revoke = useCallback(
    async (token: ApiToken) => {
      const yes = await confirm({ title: t("apitoken_revoke"), message: t("apitoken_revoke_confirm"), confirmLabel: t("apitoken_revoke"), danger: true });
      if (!yes) return;
      const result = await service.revokeToken(token.id);
      if (!result.ok) return failed(result.error, "apitoken_create_failed");
      const now = new Date().toISOString();
      onTokens((list) => list.map((row) => (row.id === token.id ? { ...row, revoked_at: now } : row)));
      toast.success(t("apitoken_revoked_toast"));
    },
    [confirm, failed, onTokens, service, t, toast],
  );

  return (
    <section className="ig-section">
      <h3 className="ig-section__title">{t("apitoken_list")}</h3>
      {tokens.length === 0 ? (
        <p className="ig-empty">{t("apitoken_list_none")}</p>
      ) : (
        <ul className="ig-list">
          {tokens.map((token) => {
            const state = tokenState(token);
            return (
              <li key={token.id} className={state === "active" ? "ig-item" : "ig-item ig-item--dim"} data-token-state={state}>
                <div className="ig-item__main">
                  <span className="ig-item__name">{token.name}</span>
                  <ShellBadge variant={state === "active" ? "accent" : "neutral"}>{t(`apitoken_${state}`)}</ShellBadge>
                  <p className="ig-note">
                    {agentName.get(token.agent_id) ?? "—"} · {token.scopes.map((scope) => scopeLabel(scope, t)).join(", ")} · {t("apitoken_expires")}{" "}
                    {formatDate(token.expires_at, lang)}
                  </p>
                </div>
                {state === "active" && (
                  <ShellButton size="sm" variant="danger" onClick={() => void revoke(token)}>
                    {t("apitoken_revoke")}
                  </ShellButton>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
