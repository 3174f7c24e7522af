// Notices when the server now serves a newer build than the one running in this tab,
// and offers a reload once per page load.
import type { Translator } from "../../text/translator";
import { DEPLOY_PATTERN, scriptHash } from "./build-info";
import { updateOfflineWorker } from "../offline/offline-worker";
import { diagWarn } from "./log";
import "./stale-deploy.css";

const MISSING_MODULE_SIGNS = [
  "expected magic word",
  "Incorrect response MIME type",
  "asset_not_found",
  "Failed to fetch dynamically imported module",
  "error loading dynamically imported module",
];

export async function isTabStale(doc: Document, fetchImpl: typeof fetch): Promise<boolean> {
  const running = scriptHash(doc, DEPLOY_PATTERN);
  if (!running) return false;
  try {
    const response = await fetchImpl("/", { cache: "no-store", headers: { accept: "text/html" } });
    const served = DEPLOY_PATTERN.exec(await response.text())?.[1];
    return served !== undefined && served !== running;
  } catch {
    return false;
  }
}

function showBanner(doc: Document, t: Translator, reload: () => void): void {
  const bar = doc.createElement("div");
  bar.className = "sd-bar";
  bar.setAttribute("role", "alert");
  const text = doc.createElement("span");
  text.className = "sd-bar__msg";
  text.textContent = t("stale_deploy_msg");
  const reloadButton = doc.createElement("button");
  reloadButton.type = "button";
  reloadButton.className = "sd-bar__reload";
  reloadButton.textContent = t("stale_deploy_reload");
  reloadButton.addEventListener("click", reload);
  const close = doc.createElement("button");
  close.type = "button";
  close.className = "sd-bar__close";
  close.textContent = "×";
  close.setAttribute("aria-label", t("stale_deploy_dismiss"));
  close.addEventListener("click", () => bar.remove());
  bar.append(text, reloadButton, close);
  doc.body.appendChild(bar);
}

function mentionsMissingModule(value: unknown): boolean {
  const text = value instanceof Error ? value.message : String(value ?? "");
  return MISSING_MODULE_SIGNS.some((sign) => text.includes(sign));
}

let installed = false;

export function installStaleDeployGuard(t: Translator, win: Window = window, fetchImpl?: typeof fetch): void {
  if (installed) return;
  installed = true;
  let shown = false;
  let checking = false;
  const check = async () => {
    if (shown || checking) return;
    checking = true;
    try {
      if (await isTabStale(win.document, fetchImpl ?? win.fetch.bind(win))) {
        shown = true;
        // The reload then opens the deployed build from the server and keeps it for offline use.
        void updateOfflineWorker(win);
        diagWarn("deploy", "stale tab detected — prompting reload");
        showBanner(win.document, t, () => win.location.reload());
      }
    } finally {
      checking = false;
    }
  };
  win.document.addEventListener("visibilitychange", () => {
    if (win.document.visibilityState === "visible") void check();
  });
  win.addEventListener("error", (event: ErrorEvent) => {
    if (mentionsMissingModule(event.message) || mentionsMissingModule(event.error)) void check();
  });
  win.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    if (mentionsMissingModule(event.reason)) void check();
  });
}
