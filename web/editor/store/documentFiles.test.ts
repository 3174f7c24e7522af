import { describe, expect, it } from "vitest";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { DocumentFiles, type DocumentOpener, type FileToOpen } from "./documentFiles";

interface FakeDoc extends DrawingDocument {
  name: string;
}

/** Opens each file when the test releases it; a name starting "bad" fails. */
function slowOpener() {
  const waiting = new Map<string, () => void>();
  const opened: FakeDoc[] = [];
  const opener: DocumentOpener = {
    open: (_bytes, name) =>
      new Promise<DrawingDocument>((resolve, reject) => {
        waiting.set(name, () => {
          if (name.startsWith("bad")) return reject(new Error(`cannot read ${name}`));
          const doc = { name, pageCount: 2, closed: false, close() { (this as { closed: boolean }).closed = true; } } as unknown as FakeDoc;
          opened.push(doc);
          resolve(doc);
        });
      }),
    dispose: () => {},
  };
  const release = async (name: string) => {
    await Promise.resolve();
    waiting.get(name)!();
    await new Promise((r) => setTimeout(r, 0));
  };
  return { opener, opened, release };
}

const file = (name: string): FileToOpen => ({ name, type: "application/pdf", arrayBuffer: async () => new ArrayBuffer(4) });

describe("DocumentFiles", () => {
  it("numbers files after every earlier one, also after removals, and loadFile closes the rest", async () => {
    const { opener, opened, release } = slowOpener();
    const files = new DocumentFiles(opener);
    const first = files.addFile(file("a.pdf"));
    await release("a.pdf");
    const second = files.addFile(file("b.pdf"));
    await release("b.pdf");
    expect([await first, await second]).toEqual(["f0", "f1"]);
    files.removeFile("f1");
    expect(files.snapshot().activeFileId).toBe("f0");
    const third = files.addFile(file("c.pdf"));
    await release("c.pdf");
    expect(await third).toBe("f2");
    const loading = files.loadFile(file("d.pdf"));
    expect(files.snapshot().state.status).toBe("loading");
    await release("d.pdf");
    await loading;
    expect(files.snapshot().files.map((f) => f.id)).toEqual(["f3"]);
    expect(opened.map((d) => d.closed)).toEqual([true, true, true, false]);
    expect(files.snapshot().state).toMatchObject({ status: "ready", fileName: "d.pdf", pageCount: 2 });
  });

  it("lets the last of two overlapping opens win and closes the other's document", async () => {
    const { opener, opened, release } = slowOpener();
    const files = new DocumentFiles(opener);
    const older = files.loadFile(file("old.pdf"));
    const newer = files.loadFile(file("new.pdf"));
    await release("new.pdf");
    await release("old.pdf");
    await Promise.all([older, newer]);
    expect(files.snapshot().files.map((f) => f.fileName)).toEqual(["new.pdf"]);
    expect(opened.find((d) => d.name === "old.pdf")!.closed).toBe(true);
    expect(files.snapshot().state.status).toBe("ready");
  });

  it("shows a failed add as the error and keeps the open files", async () => {
    const { opener, release } = slowOpener();
    const files = new DocumentFiles(opener);
    const good = files.addFile(file("a.pdf"));
    await release("a.pdf");
    await good;
    const bad = files.addFile(file("bad.pdf"));
    await release("bad.pdf");
    expect(await bad).toBeNull();
    expect(files.snapshot()).toMatchObject({ state: { status: "error", message: "cannot read bad.pdf" }, activeFileId: "f0" });
    expect(files.snapshot().files).toHaveLength(1);
  });
});
