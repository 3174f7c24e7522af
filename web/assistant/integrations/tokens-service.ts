// Agents, their project grants and API tokens. Every call answers a result with an error text
// instead of raising, so the panel can show the text as it stands.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { ApiTokenScope, TokenTtl } from "./scopes";

export const DEMO_MODE_FAILURE = "백엔드가 연결되지 않아 사용할 수 없습니다 (데모 모드).";
export const REQUEST_FAILED = "요청에 실패했습니다. 잠시 후 다시 시도해 주세요.";
export const TOKEN_NOT_FOUND = "폐기할 토큰을 찾을 수 없습니다.";
/** The error of an agent name that is empty once trimmed. */
export const EMPTY_NAME = "empty";

export interface Agent {
  id: string;
  name: string;
  status: "active" | "disabled";
  kind: "personal" | "organization";
  rate_limit_per_minute: number | null;
  expires_at: string | null;
  created_at: string;
}

export interface AgentGrant {
  id: string;
  agent_id: string;
  project_id: string;
  created_at: string;
  project: { id: string; name: string } | null;
}

export interface ApiToken {
  id: string;
  name: string;
  scopes: string[];
  expires_at: string;
  revoked_at: string | null;
  last_used_at: string | null;
  agent_id: string;
  created_at: string;
}

export interface IssuedToken {
  id: string;
  name: string;
  scopes: string[];
  expires_at: string;
  agent_id: string;
  token: string;
}

export interface ProjectChoice {
  id: string;
  name: string;
}

export type Result<T> = { ok: true; data: T } | { ok: false; error: string };

const AGENT_COLUMNS = "id, name, status, kind, rate_limit_per_minute, expires_at, created_at";
const TOKEN_COLUMNS = "id, name, scopes, expires_at, revoked_at, last_used_at, agent_id, created_at";

type Answer = { data: unknown; error: { message?: string } | null };

export function createTokensService(client: SupabaseClient | null) {
  async function run<T>(call: (c: SupabaseClient) => PromiseLike<Answer>, shape: (data: unknown) => Result<T>): Promise<Result<T>> {
    if (!client) return { ok: false, error: DEMO_MODE_FAILURE };
    try {
      const { data, error } = await call(client);
      if (error) return { ok: false, error: error.message || REQUEST_FAILED };
      return shape(data);
    } catch (caught) {
      return { ok: false, error: (caught instanceof Error && caught.message) || REQUEST_FAILED };
    }
  }
  const rows = <T>(data: unknown): Result<T[]> => ({ ok: true, data: (data ?? []) as T[] });
  const row = <T>(data: unknown): Result<T> => ({ ok: true, data: data as T });
  const done = (): Result<null> => ({ ok: true, data: null });
  const list = async <T>(call: (c: SupabaseClient) => PromiseLike<Answer>): Promise<T[]> => {
    const answer = await run(call, rows<T>);
    return answer.ok ? answer.data : [];
  };

  return {
    listAgents: () => list<Agent>((c) => c.from("agents").select(AGENT_COLUMNS).order("created_at", { ascending: true })),

    async createAgent(name: string): Promise<Result<Agent>> {
      const trimmed = name.trim();
      if (!trimmed) return { ok: false, error: EMPTY_NAME };
      return run((c) => c.from("agents").insert({ name: trimmed }).select(AGENT_COLUMNS).single(), row<Agent>);
    },

    setAgentStatus: (id: string, status: Agent["status"]) =>
      run((c) => c.from("agents").update({ status }).eq("id", id), done),

    deleteAgent: (id: string) => run((c) => c.from("agents").delete().eq("id", id), done),

    listGrants: (agentId: string) =>
      list<AgentGrant>((c) =>
        c
          .from("agent_project_grants")
          .select("id, agent_id, project_id, created_at, project:projects(id, name)")
          .eq("agent_id", agentId)
          .order("created_at", { ascending: true }),
      ),

    addGrant: (agentId: string, projectId: string) =>
      run(
        (c) =>
          c
            .from("agent_project_grants")
            .insert({ agent_id: agentId, project_id: projectId })
            .select("id, agent_id, project_id, created_at, project:projects(id, name)")
            .single(),
        row<AgentGrant>,
      ),

    removeGrant: (id: string) => run((c) => c.from("agent_project_grants").delete().eq("id", id), done),

    listApiTokens: () => list<ApiToken>((c) => c.from("api_tokens").select(TOKEN_COLUMNS).order("created_at", { ascending: false })),

    issueToken: (name: string, agentId: string, scopes: readonly ApiTokenScope[], ttlHours: TokenTtl) =>
      run(
        (c) => c.rpc("create_api_token", { p_name: name, p_agent_id: agentId, p_scopes: scopes, p_ttl_hours: ttlHours }),
        row<IssuedToken>,
      ),

    revokeToken: (id: string) =>
      run(
        (c) => c.rpc("revoke_api_token", { p_id: id }),
        (data): Result<null> => (data === true ? done() : { ok: false, error: TOKEN_NOT_FOUND }),
      ),

    listProjects: () => list<ProjectChoice>((c) => c.from("projects").select("id, name").order("name")),
  };
}

export type TokensService = ReturnType<typeof createTokensService>;
