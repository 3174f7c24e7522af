// The agents page's backend calls: organisation agents, webhook subscriptions, the activity
// ledger and its context packs. Failures raise with the backend's message.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";

export const NOT_CONFIGURED_RAISE = "Supabase 미설정";
export const AGENT_CREATE_FAILED = "조직 Agent 생성 실패";
export const SUBSCRIPTION_ANSWER_INVALID = "구독 생성 응답이 올바르지 않습니다";

export interface ActivityRow {
  activity_id: string;
  agent_name: string;
  agent_kind: string;
  action: string;
  status: string;
  cost_micro_units: number;
  pending_approvals: number;
  occurred_at: string;
  project_id: string | null;
}

export interface EventSubscription {
  subscription_id: string;
  project_id: string;
  agent_id: string;
  url: string;
  status: "active" | "disabled" | "revoked";
  verb_filters: string[];
  expires_at: string;
}

export interface NewOrganizationAgent {
  name: string;
  ipAllowlist: string[];
  ratePerMinute: number;
  expiresAt: string;
}

export interface NewSubscription {
  project_id: string;
  agent_id: string;
  credential_id: string;
  url: string;
  verb_filters: string[];
  expires_at: string;
}

export interface ContextPack {
  subject?: {
    type?: string;
    name?: string;
    fact_status?: string;
    evidence_links?: { status?: string; items?: number };
    reason?: string;
    reason_text?: string;
    status_text?: string;
  };
  subject_type?: string;
  events?: unknown[];
  changes?: unknown[];
  omissions?: { permission_hidden?: Record<string, unknown> };
}

export function createActivityService(client: SupabaseClient | null) {
  const need = (): SupabaseClient => {
    if (!client) throw new Error(NOT_CONFIGURED_RAISE);
    return client;
  };
  return {
    async listActivity(): Promise<ActivityRow[]> {
      const { data, error } = await need().rpc("list_agent_activity", { p_limit: 200 });
      fail(error);
      return (data ?? []) as ActivityRow[];
    },

    async createOrganizationAgent(agent: NewOrganizationAgent): Promise<string> {
      const { data, error } = await need().rpc("create_organization_agent", {
        p_name: agent.name,
        p_ip_allowlist: agent.ipAllowlist,
        p_rate_limit_per_minute: agent.ratePerMinute,
        p_expires_at: agent.expiresAt,
      });
      if (error) throw new Error(error.message || AGENT_CREATE_FAILED);
      if (typeof data !== "string" || !data) throw new Error(AGENT_CREATE_FAILED);
      return data;
    },

    async listSubscriptions(): Promise<EventSubscription[]> {
      const { data, error } = await need().rpc("list_event_subscriptions", { p_project_id: null });
      fail(error);
      return (data ?? []) as EventSubscription[];
    },

    async createSubscription(subscription: NewSubscription): Promise<{ subscription_id: string; secret: string }> {
      const { data, error } = await need().functions.invoke("outbox-dispatch", {
        headers: { "x-norvane-operation": "create-subscription" },
        body: subscription,
      });
      if (error) {
        const answer = (error as { context?: Response }).context;
        const message = answer ? ((await answer.json().catch(() => null)) as { message?: string } | null)?.message : undefined;
        throw new Error(message || error.message);
      }
      const answer = data as { subscription_id?: unknown; secret?: unknown } | null;
      if (typeof answer?.subscription_id !== "string" || typeof answer.secret !== "string")
        throw new Error(SUBSCRIPTION_ANSWER_INVALID);
      return { subscription_id: answer.subscription_id, secret: answer.secret };
    },

    async setSubscriptionStatus(id: string, status: EventSubscription["status"]): Promise<void> {
      const { error } = await need().rpc("set_event_subscription_status", { p_subscription_id: id, p_status: status });
      fail(error);
    },

    async contextPack(projectId: string): Promise<ContextPack | null> {
      if (!client) return null;
      try {
        const { data, error } = await client.rpc("get_context_bundle", { p_subject_type: "project", p_subject_id: projectId, p_as_of: null });
        return error ? null : (data as ContextPack);
      } catch {
        return null;
      }
    },
  };
}

export type ActivityService = ReturnType<typeof createActivityService>;
