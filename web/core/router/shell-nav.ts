// The navigation record under "norvane.shellnav.v1": the last page, so a reload without a
// recognised path comes back to it.
import { localStore, readObject } from "../prefs/local-store";

export const SHELL_NAV_KEY = "norvane.shellnav.v1";

export interface ShellNav {
  route?: string;
  curId?: string | null;
  tab?: string;
  authMode?: string;
  lang?: string;
  theme?: string;
}

export function readShellNav(): ShellNav {
  return readObject(SHELL_NAV_KEY) as ShellNav;
}

export function writeShellNav(patch: ShellNav): void {
  try {
    localStore()?.setItem(SHELL_NAV_KEY, JSON.stringify({ ...readShellNav(), ...patch }));
  } catch {
    // A full or unavailable store only costs the restored page.
  }
}
