// Build-time settings of the web application. The build injects them from the client
// settings file the server writes (`__NORVANE_SETTINGS__`); anything missing or not a
// non-empty string falls back to the local defaults, which point at a local server.

export interface ClientSettings {
  /** Base URL of the backend (auth, REST, storage, realtime, functions). */
  readonly backendUrl: string;
  /** Publishable client key; empty means no backend is built in. */
  readonly publishableKey: string;
  /** Product web origin: AI proxy, version and update manifests, links handed to others. */
  readonly webOrigin: string;
  /** Homepage origin: help, download and legal pages, published blog articles. */
  readonly homepageOrigin: string;
  /** Where blog articles are previewed before they are published. */
  readonly blogPreviewOrigin: string;
  /** Public key that update signatures are checked against. */
  readonly updatePublicKey: string;
}

export const LOCAL_DEFAULTS: ClientSettings = {
  backendUrl: "http://127.0.0.1:54321",
  publishableKey: "",
  webOrigin: "http://127.0.0.1:8080",
  homepageOrigin: "http://127.0.0.1:8080",
  blogPreviewOrigin: "http://127.0.0.1:8080",
  updatePublicKey: "",
};

function readInjected(): Record<string, unknown> {
  try {
    const injected: unknown = typeof __NORVANE_SETTINGS__ === "undefined" ? {} : __NORVANE_SETTINGS__;
    return injected !== null && typeof injected === "object" && !Array.isArray(injected)
      ? (injected as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, "");
}

export function resolveSettings(raw: Record<string, unknown>): ClientSettings {
  const pick = (key: keyof ClientSettings): string => {
    const value = raw[key];
    return typeof value === "string" && value.trim() !== "" ? value.trim() : LOCAL_DEFAULTS[key];
  };
  return Object.freeze({
    backendUrl: withoutTrailingSlash(pick("backendUrl")),
    publishableKey: pick("publishableKey"),
    webOrigin: withoutTrailingSlash(pick("webOrigin")),
    homepageOrigin: withoutTrailingSlash(pick("homepageOrigin")),
    blogPreviewOrigin: withoutTrailingSlash(pick("blogPreviewOrigin")),
    updatePublicKey: pick("updatePublicKey"),
  });
}

export const settings: ClientSettings = resolveSettings(readInjected());
