// Local-only mode: the path "/local" (with any trailing slashes) switches it on for the
// whole page load; entering and leaving are full navigations.

export const LOCAL_PATH = "/local";

export function isLocalPath(pathname: string): boolean {
  return pathname.replace(/\/+$/, "") === LOCAL_PATH;
}

export function isLocalMode(): boolean {
  if (typeof window === "undefined") return false;
  return isLocalPath(window.location.pathname);
}

export function enterLocalMode(): void {
  window.location.assign(LOCAL_PATH);
}

export function exitLocalMode(): void {
  window.location.assign("/");
}
