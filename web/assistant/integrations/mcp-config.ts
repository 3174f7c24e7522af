// Client configurations handed out with a freshly issued token. Links point at the product's web
// origin setting, never at the page's own origin.
import { settings } from "../../core/config";

/** The command-line package the desktop client starts, pinned so a later release cannot change what runs. */
export const MCP_PACKAGE = "@norvane/cli@1.0.0";

export interface McpOrigins {
  webOrigin: string;
  backendUrl: string;
  publishableKey: string;
}

const fromSettings = (): McpOrigins => settings;

export function buildMcpYaml(origins: McpOrigins = fromSettings()): string {
  const origin = origins.webOrigin.replace(/\/$/, "");
  return [
    "mcp_servers:",
    "  norvane:",
    `    url: "${origin}/api/mcp"`,
    "    headers:",
    '      Authorization: "Bearer ${NORVANE_TOKEN}"',
    "    timeout: 120",
    "    connect_timeout: 30",
  ].join("\n");
}

export function buildMcpEnvLine(token: string): string {
  return `NORVANE_TOKEN=${token}`;
}

export function buildMcpJson(token: string, origins: McpOrigins = fromSettings()): string {
  const config = {
    mcpServers: {
      norvane: {
        command: "npx",
        args: ["-y", MCP_PACKAGE, "mcp"],
        env: { SUPABASE_URL: origins.backendUrl, SUPABASE_ANON_KEY: origins.publishableKey, NORVANE_TOKEN: token },
      },
    },
  };
  return JSON.stringify(config, null, 2);
}
