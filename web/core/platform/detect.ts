import { desktopBridge, mobileRuntime } from "./hosts";

export type PlatformKind = "web" | "desktop" | "mobile";

export function isNativeMobile(): boolean {
  try {
    const runtime = mobileRuntime();
    return typeof runtime?.isNativePlatform === "function" && runtime.isNativePlatform() === true;
  } catch {
    return false;
  }
}

export function mediaMatches(query: string): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
}

export function detectPlatform(): PlatformKind {
  if (typeof window === "undefined") return "web";
  if (desktopBridge()) return "desktop";
  if (isNativeMobile()) return "mobile";
  if (mediaMatches("(pointer: coarse)") && mediaMatches("(max-width: 820px)")) return "mobile";
  return "web";
}
