// Which requests may leave a page in local-only mode: the page's own static files and the
// desktop shell's command channel, nothing else. Kept free of imports so that the guard
// module that uses it can run before anything able to send a request.

/** The desktop shell's command channel: the bridge posts to this address on the shell's origin. */
export const SHELL_COMMAND_CHANNEL = "norvane://localhost/__ipc/";
export const SHELL_COMMAND_SCHEME = "ipc:";

const ALWAYS_ALLOWED_SCHEMES = new Set(["blob:", "data:", SHELL_COMMAND_SCHEME]);

// URL.origin is "null" for custom schemes such as the shell's, so origins are compared
// by scheme and host.
function originOf(url: URL): string {
  return `${url.protocol}//${url.host}`;
}

export function isEgressAllowed(address: string, method: string, pageOrigin: string): boolean {
  let url: URL;
  let page: URL;
  try {
    page = new URL(pageOrigin);
    url = new URL(address, page);
  } catch {
    return false;
  }
  if (ALWAYS_ALLOWED_SCHEMES.has(url.protocol)) return true;
  if (url.href.startsWith(SHELL_COMMAND_CHANNEL)) return true;
  const verb = method.toUpperCase();
  if (originOf(url) !== originOf(page)) return false;
  if (verb !== "GET" && verb !== "HEAD") return false;
  return url.pathname !== "/api" && !url.pathname.startsWith("/api/");
}

/** The content policy laid over the shell's own while in local-only mode. */
export function localContentPolicy(): string {
  return [
    `connect-src 'self' blob: data: ${SHELL_COMMAND_SCHEME} ${SHELL_COMMAND_CHANNEL}`,
    "img-src 'self' blob: data:",
    "font-src 'self' data:",
    "media-src 'self' blob: data:",
    "frame-src 'none'",
    "form-action 'none'",
  ].join("; ");
}
