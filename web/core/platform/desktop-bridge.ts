// The four native commands the desktop adapter uses, over the shell's script bridge.
import { desktopBridge } from "./hosts";

export interface DesktopCommands {
  openDialog(options: { filters: { name: string; extensions: string[] }[]; multiple: boolean }): Promise<string | null>;
  saveDialog(options: { defaultPath: string }): Promise<string | null>;
  readFile(path: string): Promise<Uint8Array>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

function chosenPath(answer: unknown): string | null {
  const first = Array.isArray(answer) ? answer[0] : answer;
  return typeof first === "string" && first !== "" ? first : null;
}

function asBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("plugin:fs|read_file returned no bytes");
}

export function desktopCommands(): DesktopCommands {
  const bridge = desktopBridge();
  if (!bridge) throw new Error("desktop bridge is not present");
  return {
    openDialog: async (options) => chosenPath(await bridge.invoke("plugin:dialog|open", { options })),
    saveDialog: async (options) => chosenPath(await bridge.invoke("plugin:dialog|save", { options })),
    readFile: async (path) => asBytes(await bridge.invoke("plugin:fs|read_file", { path })),
    writeFile: async (path, bytes) => {
      await bridge.invoke("plugin:fs|write_file", bytes, {
        headers: { path: encodeURIComponent(path), options: "{}" },
      });
    },
  };
}
