// Registers the build's offline worker in a browser tab. The desktop window and the mobile
// runtime serve the application from files of their own and get none.
import { diagWarn } from "../diag/log";

/** Where the build writes the worker (beside the entry document, so its scope is the whole origin). */
export const OFFLINE_WORKER_FILE = "sw.js";

function workerContainer(win: Window): ServiceWorkerContainer | undefined {
  const served = win.location.protocol === "https:" || win.location.protocol === "http:";
  return served && "serviceWorker" in win.navigator ? win.navigator.serviceWorker : undefined;
}

const built = typeof __NORVANE_OFFLINE_WORKER__ !== "undefined" && __NORVANE_OFFLINE_WORKER__;

export function registerOfflineWorker(win: Window = window): void {
  const container = workerContainer(win);
  if (!container || !built) return;
  const register = () =>
    container.register(`/${OFFLINE_WORKER_FILE}`).catch((error: unknown) => diagWarn("offline", "offline worker not registered", { message: String(error) }));
  // After the page's own loading, which it would otherwise compete with.
  if (win.document.readyState === "complete") void register();
  else win.addEventListener("load", () => void register(), { once: true });
}

/**
 * Resolves once the application's own files are kept for offline use: at once where the page
 * is served from files of its own (no worker), else when the worker is active, which it becomes
 * only after keeping every file of the build. A worker that fails to keep them never resolves it.
 */
export async function offlineAppKept(win: Window = window): Promise<void> {
  const container = workerContainer(win);
  if (!container || !built) return;
  await container.ready;
}

/** Asks for the deployed worker now (it replaces this tab's one as soon as it has its files). */
export async function updateOfflineWorker(win: Window = window): Promise<void> {
  try {
    await (await workerContainer(win)?.getRegistration())?.update();
  } catch {
    // The next page load checks again.
  }
}
