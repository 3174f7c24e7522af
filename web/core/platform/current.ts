import { createPlatformAdapter, type PlatformAdapter } from "./adapter";

let adapter: PlatformAdapter | undefined;

/** The page's one platform adapter, made at start-up and shared by every editor. */
export function platformAdapter(): PlatformAdapter {
  adapter ??= createPlatformAdapter();
  return adapter;
}
