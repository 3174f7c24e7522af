// The studio's actions: one at a time, failures in the error line, and a module that could not
// be loaded (a newer deploy) turned into a notice with a reload button instead.
import { useState } from "react";
import { ChunkLoadFailed } from "../../core/chunkImport";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Translator } from "../../text/translator";
import { useReportAction } from "../tab/useReportAction";

export function useStudioAction() {
  const action = useReportAction("templatesApi");
  const [stale, setStale] = useState(false);
  const run = (work: () => Promise<unknown>) =>
    action.run(async () => {
      try {
        await work();
      } catch (failure) {
        if (!(failure instanceof ChunkLoadFailed)) throw failure;
        console.warn("[templatesApi] 요청 실패", failure);
        setStale(true);
      }
    });
  return { ...action, run, stale };
}

export function StaleChunkNotice({ t }: { t: Translator }) {
  return (
    <p className="rec-error" role="alert">
      {t("tpl_stale_chunk")} <ShellButton size="sm" onClick={() => window.location.reload()}>{t("stale_deploy_reload")}</ShellButton>
    </p>
  );
}
