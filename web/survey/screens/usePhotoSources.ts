// The image source of each photo of an entry: its local blob, or its signed URL once uploaded,
// asked for again before it runs out.
import { useEffect, useState } from "react";
import type { SupabaseClient } from "@supabase/supabase-js";
import type { SurveyPhoto } from "../model";
import type { SurveyStore } from "../store/offlineStore";
import { localPhotoUrls, signedPhotoUrlsOf } from "../store/photoUrls";

export function usePhotoSources(store: SurveyStore | null, client: SupabaseClient | null, photos: readonly SurveyPhoto[]): Record<string, string> {
  const [sources, setSources] = useState<Record<string, string>>({});
  const paths = photos.map((p) => p.path);
  const pathKey = paths.join("\n");
  const [round, setRound] = useState(0);

  useEffect(() => {
    let live = true;
    let local = new Map<string, string>();
    let timer: ReturnType<typeof setTimeout> | undefined;
    void (async () => {
      local = store ? await localPhotoUrls(store, paths) : new Map();
      const signed = client ? signedPhotoUrlsOf(client) : null;
      const remote = signed ? await signed.urlsFor(paths.filter((p) => !local.has(p))) : new Map<string, string>();
      if (!live) return local.forEach((u) => URL.revokeObjectURL(u));
      setSources(Object.fromEntries([...local, ...remote]));
      const due = signed?.refreshIn([...remote.keys()]);
      if (due !== null && due !== undefined) timer = setTimeout(() => setRound((r) => r + 1), due);
    })();
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
      local.forEach((u) => URL.revokeObjectURL(u));
    };
    // The paths are read through their joined key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, client, pathKey, round]);

  return sources;
}
