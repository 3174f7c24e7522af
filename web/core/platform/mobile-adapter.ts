import type { PickedFile, PlatformAdapter } from "./adapter";
import { loadBridge } from "./load-bridge";

const INBOX = "inbox.pdf";
const CHUNK = 32_768;

const filesystem = () =>
  loadBridge(
    () => import("./mobile-bridge"),
    (module) => module.filesystemPlugin(),
    "모바일 런타임의 파일 시스템 플러그인을 불러올 수 없습니다 — 모바일 셸에서만 사용할 수 있습니다.",
  );
const share = () =>
  loadBridge(
    () => import("./mobile-bridge"),
    (module) => module.sharePlugin(),
    "모바일 런타임의 공유 플러그인을 불러올 수 없습니다 — 모바일 셸에서만 사용할 수 있습니다.",
  );

export function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += CHUNK) text += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(text);
}

export function base64ToBytes(data: string): Uint8Array {
  const text = atob(data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

export class MobilePlatformAdapter implements PlatformAdapter {
  readonly kind = "mobile" as const;
  readonly prefersTouch = true;

  async openPdf(): Promise<PickedFile | undefined> {
    try {
      const fs = await filesystem();
      const { data } = await fs.readFile({ path: INBOX, directory: "documents" });
      return { name: INBOX, data: base64ToBytes(data) };
    } catch {
      return undefined;
    }
  }

  async saveFile(name: string, bytes: Uint8Array): Promise<boolean> {
    const fs = await filesystem();
    await fs.writeFile({ path: name, data: bytesToBase64(bytes), directory: "cache" });
    const { uri } = await fs.getUri({ path: name, directory: "cache" });
    await (await share()).share({ title: name, url: uri, dialogTitle: "PDF 공유" });
    return true;
  }
}
