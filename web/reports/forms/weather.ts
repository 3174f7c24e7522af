// The site's weather from the backend function "kma-weather"; a failure reads as "not set up"
// so the form can always be typed by hand, except that a function answering 429 is set up but
// busy for now.
import type { SupabaseClient } from "@supabase/supabase-js";

export interface SiteWeather {
  configured: boolean;
  weather: string;
  temperature: string;
  error?: string;
}

const NOT_CONFIGURED: SiteWeather = { configured: false, weather: "", temperature: "" };
export const WEATHER_BUSY = "busy";
const BUSY: SiteWeather = { configured: true, weather: "", temperature: "", error: WEATHER_BUSY };

const statusOf = (error: unknown): number | null => {
  const context = (error as { context?: unknown } | null)?.context;
  return context instanceof Response ? context.status : null;
};
const text = (value: unknown): string => (typeof value === "string" && value !== "" ? value : "");

export async function fetchSiteWeather(client: SupabaseClient | null, lat: number, lng: number): Promise<SiteWeather> {
  if (!client) return NOT_CONFIGURED;
  try {
    const { data, error } = await client.functions.invoke("kma-weather", { body: { lat, lng } });
    if (error) return statusOf(error) === 429 ? BUSY : NOT_CONFIGURED;
    if (!data || typeof data !== "object") return NOT_CONFIGURED;
    const answer = data as Record<string, unknown>;
    return {
      configured: answer.configured === true,
      weather: text(answer.weather),
      temperature: text(answer.temperature),
      ...(typeof answer.error === "string" ? { error: answer.error } : {}),
    };
  } catch {
    return NOT_CONFIGURED;
  }
}
