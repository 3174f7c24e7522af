// "kma-weather" against a weather service stand-in on loopback: the answer mapped to the daily
// log's choices, one upstream call per cell and hour, a hanging service given up, bad
// coordinates refused, and the key never in the server's output.
import { FunctionsHttpError } from "@supabase/supabase-js";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fetchSiteWeather } from "../../web/reports/forms/weather";
import { startServer, type TestServer } from "./harness";
import { signedUp, type MarkupPerson } from "./markups-fixture";

const KEY = "weather-key-7f3a9c";
let upstream: Server;
let mode: "ok" | "hang" | "fail" = "ok";
const calls: IncomingMessage[] = [];
let server: TestServer;
let person: MarkupPerson;

beforeAll(async () => {
  upstream = createServer((request, response) => {
    calls.push(request);
    if (mode === "hang") return;
    if (mode === "fail") return void response.writeHead(503).end();
    response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ sky: "cloudy", precipitation: "rain", temperature: 12.34 }));
  });
  await new Promise<void>((done) => upstream.listen(0, "127.0.0.1", done));
  const port = (upstream.address() as AddressInfo).port;
  server = await startServer({ env: { NORVANE_KMA_WEATHER_URL: `http://127.0.0.1:${port}/now`, NORVANE_KMA_WEATHER_KEY: KEY } });
  person = await signedUp(server, "weather");
}, 60_000);
afterAll(async () => {
  await server?.stop();
  upstream?.closeAllConnections();
  upstream?.close();
});

async function status(result: { error: unknown }): Promise<number> {
  if (!result.error) return 200;
  return ((result.error as FunctionsHttpError).context as Response).status;
}

describe("kma-weather", () => {
  it("maps the service's answer, asks it once per cell and hour, and sends the key only to it", async () => {
    mode = "ok";
    expect(await fetchSiteWeather(person.client, 37.5665, 126.978)).toEqual({ configured: true, weather: "비", temperature: "12.3°C" });
    expect(await fetchSiteWeather(person.client, 37.5668, 126.979)).toEqual({ configured: true, weather: "비", temperature: "12.3°C" });
    expect(calls).toHaveLength(1);
    expect(calls[0]!.headers.authorization).toBe(`Bearer ${KEY}`);
    expect(calls[0]!.url).toMatch(/^\/now\?lat=37\.\d{4}&lng=126\.\d{4}$/);
    expect(server.log()).not.toContain(KEY);
  });

  it("answers configured with empty texts and an error when the service fails or hangs", async () => {
    mode = "fail";
    expect(await fetchSiteWeather(person.client, 35.1, 129.04)).toMatchObject({ configured: true, weather: "", temperature: "", error: expect.any(String) });
    mode = "hang";
    expect(await fetchSiteWeather(person.client, 33.5, 126.53)).toMatchObject({ configured: true, weather: "", error: expect.any(String) });
  }, 30_000);

  it.each<[string, Record<string, unknown>]>([
    ["latitude past the pole", { lat: 91, lng: 127 }],
    ["text coordinates", { lat: "37.5", lng: "127" }],
    ["a missing longitude", { lat: 37.5 }],
  ])("refuses %s with 400", async (_name, body) => {
    expect(await status(await person.client.functions.invoke("kma-weather", { body }))).toBe(400);
  });

  it("refuses anonymous callers", async () => {
    expect(await status(await server.client().functions.invoke("kma-weather", { body: { lat: 37.5, lng: 127 } }))).toBe(401);
  });
});

describe("a service address the key must not go to", () => {
  it.each([
    ["NORVANE_KMA_WEATHER_URL", "http://127.0.0.1:1@other-host/now"],
    ["NORVANE_KMA_WEATHER_URL", "http://other-host/now"],
    ["NORVANE_GA4_TOKEN_URL", "https://user@oauth.example/token"],
  ])("stops the server at start: %s=%s", async (name, url) => {
    await expect(startServer({ env: { [name]: url, NORVANE_KMA_WEATHER_KEY: KEY } })).rejects.toThrow(
      `${name} must be https, or http to this machine, without a user name or password`,
    );
  });
});
