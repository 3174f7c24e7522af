// The shell's file-system plugin, as the desktop adapter uses it.
import { desktopBridge } from "./hosts";

export interface DesktopFiles {
  readFile(path: string): Promise<Uint8Array>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

function asBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("plugin:fs|read_file returned no bytes");
}

export function desktopFiles(): DesktopFiles {
  const bridge = desktopBridge();
  if (!bridge) throw new Error("desktop bridge is not present");
  return {
    readFile: async (path) => asBytes(await bridge.invoke("plugin:fs|read_file", { path })),
    writeFile: async (path, bytes) => {
      await bridge.invoke("plugin:fs|write_file", bytes, {
        headers: { path: encodeURIComponent(path), options: "{}" },
      });
    },
  };
}
