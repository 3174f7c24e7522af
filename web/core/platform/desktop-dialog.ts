// The shell's dialog plugin, as the desktop adapter uses it.
import { desktopBridge } from "./hosts";

export interface DesktopDialog {
  open(options: { filters: { name: string; extensions: string[] }[]; multiple: boolean }): Promise<string | null>;
  save(options: { defaultPath: string }): Promise<string | null>;
}

function chosenPath(answer: unknown): string | null {
  const first = Array.isArray(answer) ? answer[0] : answer;
  return typeof first === "string" && first !== "" ? first : null;
}

export function desktopDialog(): DesktopDialog {
  const bridge = desktopBridge();
  if (!bridge) throw new Error("desktop bridge is not present");
  return {
    open: async (options) => chosenPath(await bridge.invoke("plugin:dialog|open", { options })),
    save: async (options) => chosenPath(await bridge.invoke("plugin:dialog|save", { options })),
  };
}
