// The client settings file the server writes on its first run (see scripts/run); the web
// build reads it, and without it the local defaults of the web application hold.
import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";

export function readClientSettings(root: string): Record<string, string> {
  const file = process.env.NORVANE_CLIENT_SETTINGS ?? resolve(root, "var/client-settings.json");
  if (!existsSync(file)) return {};
  return JSON.parse(readFileSync(file, "utf8")) as Record<string, string>;
}
