// The agents page's form and display rules.
import type { ContextPack } from "./activity-service";
import { tokenState } from "./scopes";
import type { Agent, ApiToken } from "./tokens-service";

export const RATE_MIN = 1;
export const RATE_MAX = 600;
export const RATE_DEFAULT = 60;

/** A comma-separated list (address ranges, event names): trimmed, empty entries dropped, repeats removed keeping the first. */
export function commaSeparated(text: string): string[] {
  return [...new Set(text.split(",").map((part) => part.trim()).filter(Boolean))];
}

/** Today + 30 days as a UTC date (YYYY-MM-DD). */
export function defaultExpiryDate(now: Date = new Date()): string {
  return new Date(now.getTime() + 30 * 86400_000).toISOString().slice(0, 10);
}

/** The chosen date's last second, in UTC. */
export function expiryInstant(date: string): string {
  return `${date}T23:59:59.000Z`;
}

export function organizationAgents(agents: readonly Agent[]): Agent[] {
  return agents.filter((a) => a.kind === "organization");
}

/** Live tokens of an active organisation agent. */
export function usableCredentials(tokens: readonly ApiToken[], agents: readonly Agent[], agentId: string, now: Date = new Date()): ApiToken[] {
  const agent = agents.find((a) => a.id === agentId);
  if (!agent || agent.kind !== "organization" || agent.status !== "active") return [];
  return tokens.filter((t) => t.agent_id === agentId && tokenState(t, now) === "active");
}

export function hiddenCount(pack: ContextPack): number {
  const counts = pack.omissions?.permission_hidden ?? {};
  return Object.values(counts).reduce<number>((sum, n) => (typeof n === "number" && Number.isFinite(n) ? sum + n : sum), 0);
}

export interface EvidenceTexts {
  evidenceCount: (n: number) => string;
  evidenceEmptyRecorded: string;
  evidenceUnknown: string;
  evidenceReason: Record<string, string>;
  evidenceReasonUnknown: string;
}

/** The evidence line of a context pack and its hint. */
export function evidenceLine(pack: ContextPack, text: EvidenceTexts): { line: string; hint?: string } {
  const subject = pack.subject ?? {};
  const evidence = subject.evidence_links ?? {};
  const items = evidence.items ?? 0;
  if (evidence.status === "confirmed" && items > 0) return { line: text.evidenceCount(items) };
  if (evidence.status === "confirmed_empty") return { line: text.evidenceEmptyRecorded, hint: subject.status_text };
  const hint = subject.reason_text || (subject.reason && text.evidenceReason[subject.reason]) || text.evidenceReasonUnknown;
  return { line: text.evidenceUnknown, hint };
}
