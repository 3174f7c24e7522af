// The mobile runtime's file and share plugins, as the mobile adapter uses them.
import { mobileRuntime, type MobileRuntime } from "./hosts";

type Plugins = MobileRuntime["plugins"];

export function filesystemPlugin(): NonNullable<Plugins["Filesystem"]> {
  const plugin = mobileRuntime()?.plugins.Filesystem;
  if (!plugin) throw new Error("mobile file-system plugin is not present");
  return plugin;
}

export function sharePlugin(): NonNullable<Plugins["Share"]> {
  const plugin = mobileRuntime()?.plugins.Share;
  if (!plugin) throw new Error("mobile share plugin is not present");
  return plugin;
}
