import type { PickedFile, PlatformAdapter } from "./adapter";
import { loadBridge } from "./load-bridge";

const dialog = () =>
  loadBridge(
    () => import("./desktop-dialog"),
    (module) => module.desktopDialog(),
    "데스크톱 셸의 대화상자 플러그인을 불러올 수 없습니다 — 데스크톱 셸에서만 사용할 수 있습니다.",
  );
const files = () =>
  loadBridge(
    () => import("./desktop-fs"),
    (module) => module.desktopFiles(),
    "데스크톱 셸의 파일 시스템 플러그인을 불러올 수 없습니다 — 데스크톱 셸에서만 사용할 수 있습니다.",
  );

/** The file's own name from a path with either kind of separator. */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export class DesktopPlatformAdapter implements PlatformAdapter {
  readonly kind = "desktop" as const;
  readonly prefersTouch = false;

  async openPdf(): Promise<PickedFile | undefined> {
    const path = await (await dialog()).open({ filters: [{ name: "PDF", extensions: ["pdf"] }], multiple: false });
    if (!path) return undefined;
    const data = await (await files()).readFile(path);
    return { name: baseName(path), data: data.slice() };
  }

  async saveFile(name: string, bytes: Uint8Array): Promise<boolean> {
    const path = await (await dialog()).save({ defaultPath: name });
    if (!path) return false;
    await (await files()).writeFile(path, bytes);
    return true;
  }
}
