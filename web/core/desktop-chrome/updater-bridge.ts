// The shell's updater, process and resources commands with the shapes they answer in.
import { desktopBridge } from "../platform/hosts";

export interface FoundUpdate {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface UpdaterBridge {
  /** The newer release, or nothing when this program is current. */
  check(): Promise<FoundUpdate | null>;
  /** The downloaded bytes' handle. */
  download(rid: number, onEvent: (event: DownloadEvent) => void): Promise<number>;
  install(updateRid: number, bytesRid: number): Promise<void>;
  restart(): Promise<void>;
  close(rid: number): Promise<void>;
}

function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function handle(value: unknown, what: string): number {
  if (typeof value !== "number" || !Number.isInteger(value) || value <= 0) throw new Error(`${what}: no resource handle`);
  return value;
}

function readUpdate(answer: unknown): FoundUpdate | null {
  if (answer === null || answer === undefined) return null;
  if (typeof answer !== "object") throw new Error("updater check: unreadable answer");
  const found = answer as Record<string, unknown>;
  const version = text(found.version);
  if (!version) throw new Error("updater check: no version");
  return {
    rid: handle(found.rid, "updater check"),
    currentVersion: text(found.currentVersion) ?? "",
    version,
    date: text(found.date),
    body: text(found.body),
  };
}

function readEvent(message: unknown): DownloadEvent | undefined {
  if (!message || typeof message !== "object") return undefined;
  const { event, data } = message as { event?: unknown; data?: Record<string, unknown> };
  if (event === "Started") {
    const length = data?.contentLength;
    return { event, data: { contentLength: typeof length === "number" && length >= 0 ? length : null } };
  }
  if (event === "Progress") {
    const chunk = data?.chunkLength;
    return { event, data: { chunkLength: typeof chunk === "number" && chunk > 0 ? chunk : 0 } };
  }
  if (event === "Finished") return { event };
  return undefined;
}

export function desktopUpdater(): UpdaterBridge {
  const bridge = desktopBridge();
  const Channel = bridge?.Channel;
  if (!bridge || !Channel) throw new Error("desktop bridge is not present");
  return {
    check: async () => readUpdate(await bridge.invoke("plugin:updater|check", {})),
    download: async (rid, onEvent) => {
      const channel = new Channel((message) => {
        const event = readEvent(message);
        if (event) onEvent(event);
      });
      return handle(await bridge.invoke("plugin:updater|download", { onEvent: channel, rid }), "updater download");
    },
    install: async (updateRid, bytesRid) => {
      await bridge.invoke("plugin:updater|install", { updateRid, bytesRid });
    },
    restart: async () => {
      await bridge.invoke("plugin:process|restart");
    },
    close: async (rid) => {
      await bridge.invoke("plugin:resources|close", { rid });
    },
  };
}
