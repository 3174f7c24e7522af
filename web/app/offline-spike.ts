// The desktop offline self-test with this build's probes: the page's settings, offline
// store and document engine, and the shell's file-system command for the report.
import { settings } from "../core/config";
import { getAppVersion } from "../core/diag/build-info";
import { createStorageAdapter } from "../core/offline/storage-adapter";
import { desktopFiles } from "../core/platform/desktop-fs";
import { detectPlatform } from "../core/platform/detect";
import { desktopBridge } from "../core/platform/hosts";
import { createOfflineSpike } from "../core/self-test/offline-spike";
import { offlineSpikeSteps } from "../core/self-test/probes";
import { renderSampleProbe } from "../documents/self-test-render";

export const runOfflineSpike = createOfflineSpike({
  platform: detectPlatform,
  appVersion: getAppVersion,
  steps: () =>
    offlineSpikeSteps({
      backendUrl: settings.backendUrl,
      publishableKey: settings.publishableKey,
      openAdapter: () => createStorageAdapter(),
      render: () => renderSampleProbe(),
    }),
  writeFile: (path, bytes) => desktopFiles().writeFile(path, bytes),
  reportPath: () => desktopBridge()?.selfTestReportPath,
});
