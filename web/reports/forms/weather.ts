// The site's weather from the backend function "kma-weather"; any failure reads as "not set up"
// so the form can always be typed by hand.
import type { SupabaseClient } from "@supabase/supabase-js";

export interface SiteWeather {
  configured: boolean;
  weather: string;
  temperature: string;
  error?: string;
}

const NOT_CONFIGURED: SiteWeather = { configured: false, weather: "", temperature: "" };
const text = (value: unknown): string => (typeof value === "string" && value !== "" ? value : "");

export async function fetchSiteWeather(client: SupabaseClient | null, lat: number, lng: number): Promise<SiteWeather> {
  if (!client) return NOT_CONFIGURED;
  try {
    const { data, error } = await client.functions.invoke("kma-weather", { body: { lat, lng } });
    if (error || !data || typeof data !== "object") return NOT_CONFIGURED;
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
