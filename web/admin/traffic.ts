// The site traffic report from the backend function "ga4-traffic", read defensively, and the
// traffic tab's figures: change against the previous period, the daily chart and shares.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../core/backend/client";

export type TrafficRange = "7d" | "28d" | "90d";
export const TRAFFIC_RANGES: readonly TrafficRange[] = ["7d", "28d", "90d"];

export interface TrafficSummary {
  activeUsers: number;
  sessions: number;
  screenPageViews: number;
  newUsers: number;
  averageSessionDuration: number;
  bounceRate: number;
}
export interface TrafficReport {
  configured: boolean;
  range: TrafficRange;
  summary: TrafficSummary;
  prevSummary: TrafficSummary;
  trend: { date: string; activeUsers: number; sessions: number; views: number }[];
  topPages: { path: string; views: number }[];
  channels: { channel: string; sessions: number }[];
  devices: { device: string; sessions: number }[];
  error?: string;
}

const num = (value: unknown): number => {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof n === "number" && Number.isFinite(n) ? n : 0;
};
const str = (value: unknown): string => (typeof value === "string" ? value : "");
const obj = (value: unknown): Record<string, unknown> => (value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {});
const arr = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.map(obj) : []);

function summaryOf(value: unknown): TrafficSummary {
  const s = obj(value);
  return {
    activeUsers: num(s.activeUsers),
    sessions: num(s.sessions),
    screenPageViews: num(s.screenPageViews),
    newUsers: num(s.newUsers),
    averageSessionDuration: num(s.averageSessionDuration),
    bounceRate: num(s.bounceRate),
  };
}

export function readTrafficReport(reply: unknown, requested: TrafficRange): TrafficReport {
  const r = obj(reply);
  const report: TrafficReport = {
    configured: r.configured === true,
    range: r.range === "7d" || r.range === "90d" ? r.range : requested,
    summary: summaryOf(r.summary),
    prevSummary: summaryOf(r.prevSummary),
    trend: arr(r.trend).map((d) => ({ date: str(d.date), activeUsers: num(d.activeUsers), sessions: num(d.sessions), views: num(d.views) })),
    topPages: arr(r.topPages).map((p) => ({ path: str(p.path), views: num(p.views) })),
    channels: arr(r.channels).map((c) => ({ channel: str(c.channel), sessions: num(c.sessions) })),
    devices: arr(r.devices).map((d) => ({ device: str(d.device), sessions: num(d.sessions) })),
  };
  if (typeof r.error === "string" && r.error) report.error = r.error;
  return report;
}

export async function loadTraffic(range: TrafficRange, client: SupabaseClient | null = supabase): Promise<TrafficReport> {
  if (!client) return readTrafficReport({ configured: false }, range);
  try {
    const { data, error } = await client.functions.invoke("ga4-traffic", { body: { range } });
    if (error) return readTrafficReport({ configured: false, error: error.message || String(error) }, range);
    return readTrafficReport(data, range);
  } catch (error) {
    return readTrafficReport({ configured: false, error: error instanceof Error ? error.message : String(error) }, range);
  }
}

export const hasNoData = (report: TrafficReport): boolean =>
  report.summary.sessions === 0 && report.summary.activeUsers === 0 && report.summary.screenPageViews === 0 && report.trend.length === 0;

/** Rounded percent change against the previous period; null when there is nothing to compare. */
export function changePercent(current: number, previous: number | null | undefined): number | null {
  if (!previous) return null;
  return Math.round(((current - previous) / previous) * 100);
}
export const changeText = (percent: number): string => `${percent >= 0 ? "+" : ""}${percent}%`;

export const CHART = { width: 720, height: 160, padLeft: 8, padRight: 8, padTop: 8, padBottom: 18, gap: 2 } as const;

/** One bar per day: x, width and height in the 720 × 160 drawing, heights against the largest day. */
export function chartBars(trend: readonly { sessions: number }[]): { x: number; y: number; width: number; height: number }[] {
  const days = trend.length;
  if (!days) return [];
  const innerWidth = CHART.width - CHART.padLeft - CHART.padRight;
  const innerHeight = CHART.height - CHART.padTop - CHART.padBottom;
  const gap = days > 1 ? CHART.gap : 0;
  const width = Math.max(1, (innerWidth - gap * (days - 1)) / days);
  const top = Math.max(1, ...trend.map((d) => d.sessions));
  return trend.map((d, i) => {
    const height = (Math.max(0, d.sessions) / top) * innerHeight;
    return { x: CHART.padLeft + i * (width + gap), y: CHART.padTop + innerHeight - height, width, height };
  });
}

/** Each row's share of the column sum, rounded percent. */
export function shares(values: readonly number[]): number[] {
  const sum = values.reduce((a, b) => a + b, 0);
  return values.map((v) => (sum > 0 ? Math.round((v / sum) * 100) : 0));
}
