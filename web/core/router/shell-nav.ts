// The navigation record under "norvane.shellnav.v1": the last page, so a reload without a
// recognised path comes back to it.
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
  try {
    const raw = localStorage.getItem(SHELL_NAV_KEY);
    if (!raw) return {};
    const parsed: unknown = JSON.parse(raw);
    return parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as ShellNav) : {};
  } catch {
    return {};
  }
}

export function writeShellNav(patch: ShellNav): void {
  try {
    localStorage.setItem(SHELL_NAV_KEY, JSON.stringify({ ...readShellNav(), ...patch }));
  } catch {
    // A full or unavailable store only costs the restored page.
  }
}
