// The net-map renderer for the exports, its module loaded with the first map drawn.
import type { SupabaseClient } from "@supabase/supabase-js";
import { retryChunkImport } from "../../core/chunkImport";
import type { NetMapRenderer } from "../fill/photos";

export const netMapRendererOnDemand = (client: SupabaseClient): NetMapRenderer => async (map) =>
  (await retryChunkImport(() => import("./netMap"))).netMapRenderer(client)(map);
