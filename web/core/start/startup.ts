// The start-up sequence of the page, after the local-only guard (evaluated first).
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { supabase } from "../backend/client";
import { startErrorIngest } from "../diag/error-ingest";
import { installSessionDiagnostics } from "../diag/install";
import { diagnosticsOnSignedOut } from "../diag/sign-out";
import { installStaleDeployGuard } from "../diag/stale-deploy";
import { isLocalMode } from "../local-mode";
import { registerOfflineWorker } from "../offline/offline-worker";
import { platformAdapter } from "../platform/current";
import { isNativeMobile } from "../platform/detect";
import { migrateLegacyStorageKeys, migrateShellNavPrefs } from "../prefs/migrations";
import { storedLang } from "../prefs/preferences";
import { translatorFor } from "../../text/translator";
import "../namespaces";
import { chooseShell } from "./choose-shell";
import { Root } from "./Root";
import type { ShellModules } from "./shells";
import "../ui/tokens.css";
import "../ui/base.css";

function runOfflineSpikeOnce(modules: ShellModules): void {
  const load = modules.offlineSpike;
  if (!load) return;
  load().then(
    (module) => void module.runOfflineSpike(),
    (error: unknown) => console.warn("offline spike failed to start", error),
  );
}

export function start(modules: ShellModules): void {
  migrateLegacyStorageKeys();
  migrateShellNavPrefs();
  const localMode = isLocalMode();
  installSessionDiagnostics();
  const desktop = platformAdapter().kind === "desktop";
  if (!desktop && !isNativeMobile()) registerOfflineWorker();

  if (!localMode) {
    startErrorIngest(supabase);
    installStaleDeployGuard(translatorFor(storedLang()));
    supabase?.auth.onAuthStateChange((event) => {
      if (event === "SIGNED_OUT") diagnosticsOnSignedOut();
    });
    if (desktop) runOfflineSpikeOnce(modules);
  }

  const shell = chooseShell({ localMode, nativeMobile: isNativeMobile(), search: window.location.search });
  const container = document.getElementById("root");
  if (!container) throw new Error("#root not found");
  createRoot(container).render(createElement(Root, { shell, withDesktopChrome: !localMode && desktop, modules }));
}
