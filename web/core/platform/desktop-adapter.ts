import type { PickedFile, PlatformAdapter } from "./adapter";
import type { DesktopCommands } from "./desktop-bridge";

async function commands(): Promise<DesktopCommands> {
  try {
    return (await import("./desktop-bridge")).desktopCommands();
  } catch (cause) {
    throw new Error("데스크톱 셸의 대화상자 플러그인을 불러올 수 없습니다 — 데스크톱 셸에서만 사용할 수 있습니다.", {
      cause,
    });
  }
}

/** The file's own name from a path with either kind of separator. */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export class DesktopPlatformAdapter implements PlatformAdapter {
  readonly kind = "desktop" as const;
  readonly label = "데스크톱";
  readonly prefersTouch = false;

  async openPdf(): Promise<PickedFile | undefined> {
    const bridge = await commands();
    const path = await bridge.openDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], multiple: false });
    if (!path) return undefined;
    const data = await bridge.readFile(path);
    return { name: baseName(path), data: data.slice() };
  }

  async saveFile(name: string, bytes: Uint8Array): Promise<void> {
    const bridge = await commands();
    const path = await bridge.saveDialog({ defaultPath: name });
    if (!path) return;
    await bridge.writeFile(path, bytes);
  }
}
