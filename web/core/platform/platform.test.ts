import { afterEach, describe, expect, it, vi } from "vitest";
import { createPlatformAdapter } from "./adapter";
import { baseName, DesktopPlatformAdapter } from "./desktop-adapter";
import { detectPlatform } from "./detect";
import { base64ToBytes, bytesToBase64 } from "./mobile-adapter";

type Host = Record<string, unknown>;

function stubMedia(matching: string[]) {
  vi.stubGlobal(
    "matchMedia",
    (query: string) => ({ matches: matching.includes(query) }) as MediaQueryList,
  );
}

afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as unknown as Host).__NORVANE__;
  delete (window as unknown as Host).__NORVANE_MOBILE__;
});

describe("detectPlatform and createPlatformAdapter", () => {
  const touchPhone = ["(pointer: coarse)", "(max-width: 820px)"];
  it.each([
    ["plain browser", {}, [], "web", "web"],
    ["desktop bridge", { __NORVANE__: { invoke: vi.fn() } }, touchPhone, "desktop", "desktop"],
    ["native mobile runtime", { __NORVANE_MOBILE__: { isNativePlatform: () => true, plugins: {} } }, [], "mobile", "mobile"],
    ["runtime that is not native", { __NORVANE_MOBILE__: { isNativePlatform: () => false, plugins: {} } }, [], "web", "web"],
    ["narrow touch browser", {}, touchPhone, "mobile", "web"],
    ["wide touch browser", {}, ["(pointer: coarse)"], "web", "web"],
  ])("%s", (_name, globals, media, kind, adapterKind) => {
    Object.assign(window, globals);
    stubMedia(media as string[]);
    expect(detectPlatform()).toBe(kind);
    expect(createPlatformAdapter().kind).toBe(adapterKind);
  });
});

describe("desktop adapter", () => {
  function withBridge(answers: Record<string, unknown>) {
    const invoke = vi.fn(async (command: string) => answers[command]);
    (window as unknown as Host).__NORVANE__ = { invoke };
    return invoke;
  }

  it("opens through the dialog and a whole-file read, naming the file by its last segment", async () => {
    const invoke = withBridge({
      "plugin:dialog|open": ["C:\\Users\\kim\\도면\\A-101.pdf"],
      "plugin:fs|read_file": [37, 80, 68, 70],
    });
    const file = await createPlatformAdapter().openPdf();
    expect(file?.name).toBe("A-101.pdf");
    expect([...(file?.data ?? [])]).toEqual([37, 80, 68, 70]);
    expect(invoke).toHaveBeenCalledWith("plugin:dialog|open", {
      options: { filters: [{ name: "PDF", extensions: ["pdf"] }], multiple: false },
    });
    expect(invoke).toHaveBeenCalledWith("plugin:fs|read_file", { path: "C:\\Users\\kim\\도면\\A-101.pdf" });
  });

  it("writes the bytes as the body with the encoded path header, and nothing when the save is cancelled", async () => {
    const invoke = withBridge({ "plugin:dialog|save": "/home/kim/도면 1.pdf" });
    const bytes = new Uint8Array([1, 2, 3]);
    await expect(createPlatformAdapter().saveFile("a.pdf", bytes)).resolves.toBe(true);
    expect(invoke).toHaveBeenLastCalledWith("plugin:fs|write_file", bytes, {
      headers: { path: encodeURIComponent("/home/kim/도면 1.pdf"), options: "{}" },
    });

    const cancelled = withBridge({ "plugin:dialog|save": null });
    await expect(createPlatformAdapter().saveFile("a.pdf", bytes)).resolves.toBe(false);
    expect(cancelled.mock.calls.map((c) => c[0])).toEqual(["plugin:dialog|save"]);
  });

  it("names the plugin that cannot be reached", async () => {
    const adapter = new DesktopPlatformAdapter();
    await expect(adapter.openPdf()).rejects.toThrow("데스크톱 셸의 대화상자 플러그인을 불러올 수 없습니다");
    // The dialog answers, then the file-system side is gone.
    (window as unknown as Host).__NORVANE__ = {
      invoke: vi.fn(async () => {
        delete (window as unknown as Host).__NORVANE__;
        return "/home/kim/a.pdf";
      }),
    };
    await expect(adapter.openPdf()).rejects.toThrow("데스크톱 셸의 파일 시스템 플러그인을 불러올 수 없습니다");
  });

  it.each([
    ["/a/b/c.pdf", "c.pdf"],
    ["C:\\x\\y.pdf", "y.pdf"],
    ["plain.pdf", "plain.pdf"],
  ])("baseName(%s)", (path, name) => expect(baseName(path)).toBe(name));
});

describe("web adapter open", () => {
  it("settles once even when change and cancel both arrive, and removes its input", async () => {
    stubMedia([]);
    const adapter = createPlatformAdapter();
    const opening = adapter.openPdf();
    const input = document.querySelector<HTMLInputElement>("input[type=file]");
    expect(input?.accept).toBe(".pdf,application/pdf");
    // A file arriving after the cancel must not be read: the first answer stands.
    const file = new File([new Uint8Array([1])], "late.pdf", { type: "application/pdf" });
    const read = vi.spyOn(file, "arrayBuffer");
    Object.defineProperty(input, "files", { value: [file] });
    input?.dispatchEvent(new Event("cancel"));
    input?.dispatchEvent(new Event("change"));
    await expect(opening).resolves.toBeUndefined();
    expect(read).not.toHaveBeenCalled();
    expect(document.querySelector("input[type=file]")).toBeNull();
  });

  it("answers with the picked file when the change comes first", async () => {
    stubMedia([]);
    const opening = createPlatformAdapter().openPdf();
    const input = document.querySelector<HTMLInputElement>("input[type=file]")!;
    Object.defineProperty(input, "files", { value: [new File([new Uint8Array([37, 80])], "plan.pdf")] });
    input.dispatchEvent(new Event("change"));
    input.dispatchEvent(new Event("cancel"));
    await expect(opening).resolves.toEqual({ name: "plan.pdf", data: new Uint8Array([37, 80]) });
  });
});

describe("mobile adapter", () => {
  it("reads inbox.pdf, yields nothing when it is missing, and shares a saved file", async () => {
    const files = new Map<string, string>([["documents/inbox.pdf", bytesToBase64(new Uint8Array([9, 8]))]]);
    const share = vi.fn(async () => ({}));
    (window as unknown as Host).__NORVANE_MOBILE__ = {
      isNativePlatform: () => true,
      plugins: {
        Filesystem: {
          readFile: async ({ path, directory }: { path: string; directory: string }) => {
            const data = files.get(`${directory}/${path}`);
            if (data === undefined) throw new Error("File does not exist");
            return { data };
          },
          writeFile: async ({ path, data, directory }: { path: string; data: string; directory: string }) => {
            files.set(`${directory}/${path}`, data);
          },
          getUri: async ({ path }: { path: string }) => ({ uri: `file:///cache/${path}` }),
        },
        Share: { share },
      },
    };
    const adapter = createPlatformAdapter();
    const opened = await adapter.openPdf();
    expect(opened?.name).toBe("inbox.pdf");
    expect([...(opened?.data ?? [])]).toEqual([9, 8]);

    await adapter.saveFile("out.pdf", new Uint8Array([1, 2, 3]));
    expect(base64ToBytes(files.get("cache/out.pdf") ?? "")).toEqual(new Uint8Array([1, 2, 3]));
    expect(share).toHaveBeenCalledWith({ title: "out.pdf", url: "file:///cache/out.pdf", dialogTitle: "PDF 공유" });

    files.clear();
    await expect(adapter.openPdf()).resolves.toBeUndefined();
  });

  it("encodes large files in chunks without overflowing the call stack", () => {
    const big = new Uint8Array(100_000);
    for (let i = 0; i < big.length; i += 1) big[i] = (i * 7) % 256;
    const back = base64ToBytes(bytesToBase64(big));
    expect(back.length).toBe(big.length);
    expect(back.every((value, i) => value === big[i])).toBe(true);
  });
});
