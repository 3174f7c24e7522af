import { DesktopPlatformAdapter } from "./desktop-adapter";
import { detectPlatform, isNativeMobile, type PlatformKind } from "./detect";
import { MobilePlatformAdapter } from "./mobile-adapter";
import { WebPlatformAdapter } from "./web-adapter";

export interface PickedFile {
  name: string;
  data: Uint8Array;
}

/** The only way screens open a local PDF and save a file to the user's device. */
export interface PlatformAdapter {
  readonly kind: PlatformKind;
  readonly prefersTouch: boolean;
  openPdf(): Promise<PickedFile | undefined>;
  /** False when the user cancelled the save dialog. */
  saveFile(name: string, bytes: Uint8Array): Promise<boolean>;
}

export function createPlatformAdapter(): PlatformAdapter {
  const kind = detectPlatform();
  if (kind === "desktop") return new DesktopPlatformAdapter();
  if (kind === "mobile" && isNativeMobile()) return new MobilePlatformAdapter();
  return new WebPlatformAdapter();
}
