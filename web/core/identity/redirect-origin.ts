import type { PlatformKind } from "../platform/detect";

// A mail link or provider redirect cannot reach the desktop shell's own origin, so from
// the shell the user comes back to the product's web origin.
export function authRedirectOrigin(kind: PlatformKind, pageOrigin: string, webOrigin: string): string {
  return kind === "desktop" ? webOrigin : pageOrigin;
}
