// "/agents": organisation agents, their webhook subscriptions and the run log with context packs.
import { Fragment, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { supabase } from "../../core/backend/client";
import type { SignedInPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Panel } from "../../core/ui/shell/Panel";
import { Field, ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { dictionaryFor } from "../../text/dictionary";
import { formatCount, formatDate, formatDateTime } from "../../text/language";
import { AGENT_ACTIVITY_STRINGS } from "../agents/agent-activity-text";
import { createActivityService, type ActivityRow, type ActivityService, type EventSubscription } from "./activity-service";
import {
  commaSeparated,
  defaultExpiryDate,
  expiryInstant,
  organizationAgents,
  RATE_DEFAULT,
  RATE_MAX,
  RATE_MIN,
  usableCredentials,
} from "./activity-rules";
import { ContextPackPanel } from "./ContextPackPanel";
import { createTokensService, type Agent, type ApiToken, type ProjectChoice, type TokensService } from "./tokens-service";
import "./integrations.css";

/** A stored code in the user's words; a code this build does not know is shown as it is. */
const wordFor = (words: Readonly<Record<string, string>>, code: string): string => (Object.hasOwn(words, code) ? words[code]! : code);

export interface AgentActivityPageProps extends SignedInPageProps {
  /** Backend services; null shows the demo note. Default to the app's client. */
  services?: { activity: ActivityService; tokens: TokensService } | null;
}

const defaultServices = supabase ? { activity: createActivityService(supabase), tokens: createTokensService(supabase) } : null;

export function AgentActivityPage({ lang, services = defaultServices }: AgentActivityPageProps) {
  const text = AGENT_ACTIVITY_STRINGS[lang];
  const ax = dictionaryFor(lang).axReview;
  const [activity, setActivity] = useState<ActivityRow[]>([]);
  const [agents, setAgents] = useState<Agent[]>([]);
  const [tokens, setTokens] = useState<ApiToken[]>([]);
  const [projects, setProjects] = useState<ProjectChoice[]>([]);
  const [subscriptions, setSubscriptions] = useState<EventSubscription[]>([]);
  const [loading, setLoading] = useState(true);
  const [alert, setAlert] = useState<string | null>(null);
  const [secret, setSecret] = useState<string | null>(null);
  const [openPack, setOpenPack] = useState<string | null>(null);
  const busy = useRef(false);
  const [running, setRunning] = useState(false);

  const load = useCallback(async () => {
    if (!services) return;
    setLoading(true);
    try {
      const [rows, a, tk, p, subs] = await Promise.all([
        services.activity.listActivity(),
        services.tokens.listAgents(),
        services.tokens.listApiTokens(),
        services.tokens.listProjects(),
        services.activity.listSubscriptions(),
      ]);
      setActivity(rows);
      setAgents(a);
      setTokens(tk);
      setProjects(p);
      setSubscriptions(subs);
    } catch (caught) {
      setAlert((caught instanceof Error && caught.message) || text.error);
    } finally {
      setLoading(false);
    }
  }, [services, text.error]);
  useEffect(() => void load(), [load]);

  // One action at a time; each failure shows in the alert line and the lists stay.
  const act = async (work: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    setRunning(true);
    setAlert(null);
    try {
      await work();
    } catch (caught) {
      setAlert((caught instanceof Error && caught.message) || text.error);
    } finally {
      busy.current = false;
      setRunning(false);
    }
  };

  if (!services) return <Page text={text}><p className="ig-note">{text.demoNote}</p></Page>;
  const orgAgents = organizationAgents(agents);
  return (
    <Page text={text}>
      {alert && (
        <p className="ig-error" role="alert">
          {alert}
        </p>
      )}
      {loading && <p className="ig-note">{text.loading}</p>}
      <Panel title={text.agent}>
        <p className="ig-note">{text.agentHelp}</p>
        <NewAgentForm text={text} disabled={running} onCreate={(agent, done) => act(async () => {
          await services.activity.createOrganizationAgent(agent);
          done();
          await load();
        })} />
        <ul className="ig-list">
          {orgAgents.map((agent) => (
            <li key={agent.id} className="ig-item">
              <div className="ig-item__main">
                <span className="ig-item__name">{agent.name}</span>
                <span className="ig-note">
                  {wordFor(text.states, agent.status)} · {text.perMinute(agent.rate_limit_per_minute == null ? "—" : formatCount(agent.rate_limit_per_minute, lang))} · {formatDate(agent.expires_at, lang)}
                </span>
              </div>
              <ShellButton size="sm" variant="danger" disabled={running || agent.status === "disabled"} onClick={() => void act(async () => {
                const result = await services.tokens.setAgentStatus(agent.id, "disabled");
                if (!result.ok) throw new Error(result.error);
                await load();
              })}>
                {text.revoke}
              </ShellButton>
            </li>
          ))}
        </ul>
      </Panel>

      <Panel title={text.subscription}>
        <p className="ig-note">{text.subscriptionHelp}</p>
        <NewSubscriptionForm
          text={text}
          disabled={running}
          projects={projects}
          agents={orgAgents.filter((a) => a.status === "active")}
          credentialsOf={(agentId) => usableCredentials(tokens, agents, agentId)}
          onCreate={(subscription, done) => act(async () => {
            const created = await services.activity.createSubscription(subscription);
            setSecret(created.secret);
            done();
            await load();
          })}
        />
        {secret && (
          <div className="ig-secret" role="status">
            <span className="ig-note">{text.once}</span>
            <code className="ig-mono" data-testid="subscription-secret">{secret}</code>
            <ShellButton size="sm" onClick={() => setSecret(null)}>{text.close}</ShellButton>
          </div>
        )}
        <ul className="ig-list">
          {subscriptions.map((s) => (
            <li key={s.subscription_id} className="ig-item">
              <div className="ig-item__main">
                <span className="ig-item__name">{s.url}</span>
                <span className="ig-note">{wordFor(text.states, s.status)} · {s.verb_filters.join(", ")}</span>
              </div>
              {(["disabled", "active", "revoked"] as const)
                .filter((next) => (next === "disabled" ? s.status === "active" : next === "active" ? s.status === "disabled" : s.status !== "revoked"))
                .map((next) => (
                  <ShellButton key={next} size="sm" disabled={running} onClick={() => void act(async () => {
                    await services.activity.setSubscriptionStatus(s.subscription_id, next);
                    await load();
                  })}>
                    {next === "disabled" ? text.disable : next === "active" ? text.enable : text.revoke}
                  </ShellButton>
                ))}
            </li>
          ))}
        </ul>
      </Panel>

      <Panel title={text.activity}>
        {activity.length === 0 ? (
          <p className="ig-empty">{text.empty}</p>
        ) : (
          <table className="ig-table">
            <thead>
              <tr>
                <th>{text.heads.agent}</th><th>{text.heads.kind}</th><th>{text.heads.action}</th><th>{text.heads.status}</th><th>{text.cost}</th><th>{text.pending}</th><th>{text.heads.time}</th><th />
              </tr>
            </thead>
            <tbody>
              {activity.map((row) => (
                <Fragment key={row.activity_id}>
                  <tr>
                    <td>{row.agent_name}</td>
                    <td>{wordFor(text.kinds, row.agent_kind)}</td>
                    <td>{row.action}</td>
                    <td>{wordFor(text.runStatus, row.status)}</td>
                    <td>{formatCount(row.cost_micro_units, lang)}</td>
                    <td>{formatCount(row.pending_approvals, lang)}</td>
                    <td>{formatDateTime(row.occurred_at, lang)}</td>
                    <td>
                      {row.project_id && (
                        <ShellButton size="sm" onClick={() => setOpenPack((open) => (open === row.activity_id ? null : row.activity_id))}>
                          {openPack === row.activity_id ? ax.packClose : ax.packOpen}
                        </ShellButton>
                      )}
                    </td>
                  </tr>
                  {openPack === row.activity_id && row.project_id && (
                    <tr>
                      <td colSpan={8}>
                        <ContextPackPanel service={services.activity} projectId={row.project_id} />
                      </td>
                    </tr>
                  )}
                </Fragment>
              ))}
            </tbody>
          </table>
        )}
      </Panel>
    </Page>
  );
}

type Texts = (typeof AGENT_ACTIVITY_STRINGS)["ko"];

function Page({ text, children }: { text: Texts; children: ReactNode }) {
  return (
    <div className="ig-page">
      <header>
        <p className="ig-note">{text.kicker}</p>
        <h1 className="ig-page__title">{text.title}</h1>
        <p className="ig-note">{text.subtitle}</p>
      </header>
      {children}
    </div>
  );
}

function NewAgentForm({ text, disabled, onCreate }: {
  text: Texts;
  disabled: boolean;
  /** Calls done once the agent exists; a refusal keeps what was typed. */
  onCreate: (agent: { name: string; ipAllowlist: string[]; ratePerMinute: number; expiresAt: string }, done: () => void) => Promise<void>;
}) {
  const [name, setName] = useState("");
  const [ips, setIps] = useState("");
  const [rate, setRate] = useState(RATE_DEFAULT);
  const [expiry, setExpiry] = useState(() => defaultExpiryDate());
  const ranges = commaSeparated(ips);
  const ready = !disabled && name.trim() !== "" && ranges.length > 0;
  return (
    <div className="ig-form">
      <Field label={text.fName}><ShellInput aria-label={text.fName} value={name} maxLength={100} onChange={(e) => setName(e.target.value)} /></Field>
      <Field label={text.fIps}><ShellInput aria-label={text.fIps} value={ips} placeholder={text.fIpsPh} onChange={(e) => setIps(e.target.value)} /></Field>
      <Field label={text.fRate}>
        <ShellInput aria-label={text.fRate} type="number" min={RATE_MIN} max={RATE_MAX} value={rate}
          onChange={(e) => setRate(Math.min(RATE_MAX, Math.max(RATE_MIN, Number(e.target.value) || RATE_MIN)))} />
      </Field>
      <Field label={text.fExpiry}><ShellInput aria-label={text.fExpiry} type="date" value={expiry} onChange={(e) => setExpiry(e.target.value)} /></Field>
      <ShellButton variant="primary" disabled={!ready} onClick={() => void onCreate({ name: name.trim(), ipAllowlist: ranges, ratePerMinute: rate, expiresAt: expiryInstant(expiry) }, () => setName(""))}>
        {text.create}
      </ShellButton>
    </div>
  );
}

function NewSubscriptionForm({ text, disabled, projects, agents, credentialsOf, onCreate }: {
  text: Texts;
  disabled: boolean;
  projects: ProjectChoice[];
  agents: Agent[];
  credentialsOf: (agentId: string) => ApiToken[];
  onCreate: (subscription: { project_id: string; agent_id: string; credential_id: string; url: string; verb_filters: string[]; expires_at: string }, done: () => void) => Promise<void>;
}) {
  const [project, setProject] = useState("");
  const [agent, setAgent] = useState("");
  const [credential, setCredential] = useState("");
  const [url, setUrl] = useState("");
  const [verbs, setVerbs] = useState("change.verified");
  const [expiry, setExpiry] = useState(() => defaultExpiryDate());
  const ready = !disabled && project && agent && credential && url.trim();
  const pick = (label: string) => ({ value: "", label });
  return (
    <div className="ig-form">
      <Field label={text.fProject}>
        <ShellSelect label={text.fProject} value={project} onChange={setProject} options={[pick("—"), ...projects.map((p) => ({ value: p.id, label: p.name }))]} />
      </Field>
      <Field label={text.fAgent}>
        <ShellSelect label={text.fAgent} value={agent} onChange={(id) => { setAgent(id); setCredential(""); }} options={[pick("—"), ...agents.map((a) => ({ value: a.id, label: a.name }))]} />
      </Field>
      <Field label={text.fCredential}>
        <ShellSelect label={text.fCredential} value={credential} onChange={setCredential} options={[pick("—"), ...(agent ? credentialsOf(agent) : []).map((t) => ({ value: t.id, label: t.name }))]} />
      </Field>
      <Field label={text.fUrl}><ShellInput aria-label={text.fUrl} value={url} placeholder="https://hooks.example.com/norvane" onChange={(e) => setUrl(e.target.value)} /></Field>
      <Field label={text.fVerbs}><ShellInput aria-label={text.fVerbs} value={verbs} placeholder={text.fVerbsPh} onChange={(e) => setVerbs(e.target.value)} /></Field>
      <Field label={text.fExpiry}><ShellInput aria-label={`${text.fExpiry} (${text.subscription})`} type="date" value={expiry} onChange={(e) => setExpiry(e.target.value)} /></Field>
      <ShellButton variant="primary" disabled={!ready} onClick={() => void onCreate(
        { project_id: project, agent_id: agent, credential_id: credential, url: url.trim(), verb_filters: commaSeparated(verbs), expires_at: expiryInstant(expiry) },
        () => setUrl(""),
      )}>
        {text.create}
      </ShellButton>
    </div>
  );
}
