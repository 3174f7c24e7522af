// The running build: its version, its stamped build id and the hash of its entry script.
const APP_VERSION = "0.0.4";

export function getAppVersion(): string {
  return APP_VERSION;
}

export function getBuildId(): string {
  const stamped: unknown = import.meta.env.VITE_NORVANE_BUILD_ID;
  return typeof stamped === "string" && stamped !== "" ? stamped : "local";
}

/** The entry script's hash from the first page script whose address matches. */
export function scriptHash(doc: Document, pattern: RegExp): string | undefined {
  for (const script of Array.from(doc.querySelectorAll<HTMLScriptElement>("script[src]"))) {
    const match = pattern.exec(script.src);
    if (match?.[1]) return match[1];
  }
  return undefined;
}

export const BUNDLE_PATTERN = /index-([A-Za-z0-9_-]{6,})\.js/;
export const DEPLOY_PATTERN = /assets\/index-([A-Za-z0-9_-]+)\.js/;
