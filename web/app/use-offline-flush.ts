// The reconnection flush of the shell: the device's dirty sheets go to the backend when the
// connection returns, and what had to stay on the device is told once per round.
import { useEffect, useMemo, useRef } from "react";
import { flushNotice, type FlushResult } from "../markups/offline/flush";
import { flushAllDirty } from "../markups/offline/pageOffline";
import { getOfflinePinStore } from "../markups/offline/pinStore";
import { createReconnectWatch } from "../markups/offline/reconnect";
import { markupService } from "../markups/service";
import { fillPlaceholders, type Translator } from "../text/translator";
import { supabaseConfigured } from "../core/backend/client";
import { diagWarn } from "../core/diag/log";

export interface FlushTelling {
  text: string;
  /** Another account's edits are kept as they should be; failed syncs are errors. */
  variant: "info" | "error";
}

/** What to tell after flushes that kept a sheet on the device, or null when all went through. */
export function preservedFlushText(results: readonly FlushResult[], t: Translator): FlushTelling | null {
  const notice = flushNotice(results);
  if (!notice) return null;
  return { text: fillPlaceholders(t(notice.key), { n: notice.n }), variant: notice.key === "sh_offline_foreign" ? "info" : "error" };
}

export function useOfflineFlush(online: boolean, userId: string | null, t: Translator, tell: (telling: FlushTelling) => void): void {
  const latest = useRef({ t, tell });
  latest.current = { t, tell };
  const watch = useMemo(
    () =>
      createReconnectWatch((user) => {
        void (async () => {
          const store = await getOfflinePinStore();
          if (!store) return;
          const results = await flushAllDirty(store, markupService, user);
          const telling = preservedFlushText(results, latest.current.t);
          if (telling) latest.current.tell(telling);
        })().catch((error: unknown) => diagWarn("offline", "재연결 동기화 실패", { err: String(error) }));
      }),
    [],
  );
  useEffect(() => {
    if (supabaseConfigured) watch(online, userId);
  }, [watch, online, userId]);
}
