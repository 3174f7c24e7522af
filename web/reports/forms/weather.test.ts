// The weather function's answers as the form reads them: a 429 is a busy service, not a
// missing one.
import { FunctionsHttpError, FunctionsRelayError, type SupabaseClient } from "@supabase/supabase-js";
import { expect, it } from "vitest";
import { fetchSiteWeather, WEATHER_BUSY } from "./weather";

const answering = (answer: { data?: unknown; error?: unknown }) =>
  ({ functions: { invoke: async () => ({ data: answer.data ?? null, error: answer.error ?? null }) } }) as unknown as SupabaseClient;

it.each([
  ["a weather text", { data: { configured: true, weather: "맑음", temperature: "3°C" } }, { configured: true, weather: "맑음", temperature: "3°C" }],
  ["a 429 from the function", { error: new FunctionsHttpError(new Response("", { status: 429 })) }, { configured: true, weather: "", temperature: "", error: WEATHER_BUSY }],
  ["a 404 from the function", { error: new FunctionsHttpError(new Response("", { status: 404 })) }, { configured: false, weather: "", temperature: "" }],
  ["a relay failure", { error: new FunctionsRelayError({}) }, { configured: false, weather: "", temperature: "" }],
])("reads %s", async (_name, answer, expected) => {
  expect(await fetchSiteWeather(answering(answer), 37.5, 127)).toEqual(expected);
});
