// A stand-in for the desktop shell's bridge that answers the updater commands in the
// shapes the shell sends.
import { vi } from "vitest";

type Command = "check" | "download" | "install" | "restart";

export interface FakeShellScript {
  /** Channel messages of the download, as the shell sends them. */
  events?: unknown[];
  noUpdate?: boolean;
  /** Commands that reject, with the host's text. */
  fail?: Partial<Record<Command, string>>;
}

export const UPDATE = {
  rid: 7,
  currentVersion: "0.0.15",
  version: "0.0.16",
  date: "2026-12-01T00:00:00Z",
  body: "도면 열기 속도 개선",
  rawJson: {},
};
export const BYTES_RID = 8;

const COMMANDS: Record<string, Command> = {
  "plugin:updater|check": "check",
  "plugin:updater|download": "download",
  "plugin:updater|install": "install",
  "plugin:process|restart": "restart",
};

export function installFakeShell(script: FakeShellScript = {}) {
  const closed: number[] = [];
  class Channel {
    constructor(public onmessage: (message: unknown) => void = () => {}) {}
  }
  const invoke = vi.fn(async (command: string, args?: unknown): Promise<unknown> => {
    if (command === "plugin:resources|close") {
      closed.push((args as { rid: number }).rid);
      return null;
    }
    const name = COMMANDS[command];
    if (!name) throw `unsupported command: ${command}`;
    const failure = script.fail?.[name];
    if (failure !== undefined) throw failure;
    switch (name) {
      case "check":
        return script.noUpdate ? null : UPDATE;
      case "download": {
        const { onEvent } = args as { onEvent: Channel };
        const events = script.events ?? [
          { event: "Started", data: { contentLength: 10 } },
          { event: "Progress", data: { chunkLength: 10 } },
          { event: "Finished" },
        ];
        for (const message of events) onEvent.onmessage(message);
        return BYTES_RID;
      }
      case "install":
        return null;
      case "restart":
        // A restart that works ends the page; it never answers.
        return new Promise(() => {});
    }
  });
  (window as { __NORVANE__?: unknown }).__NORVANE__ = { invoke, Channel };
  const calls = (command: string) => invoke.mock.calls.filter((call) => call[0] === command);
  return { invoke, closed, calls };
}

export function removeFakeShell(): void {
  delete (window as { __NORVANE__?: unknown }).__NORVANE__;
}
