// @vitest-environment node
// Info-ZIP's unzip lists and extracts the Korean entry names as they were written.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, it } from "vitest";
import { officeZip } from "./officeZip";

it("writes Korean entry names that unzip shows and extracts unchanged", () => {
  const dir = mkdtempSync(join(tmpdir(), "nv-zip-"));
  try {
    const file = join(dir, "서식본.zip");
    writeFileSync(file, officeZip([{ name: "00_현장 보고서.docx", bytes: new TextEncoder().encode("본문") }, { name: "01_사진대지.hwpx", bytes: new Uint8Array([1, 2]) }]));
    const listing = execFileSync("unzip", ["-l", file], { encoding: "utf8", env: { ...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8" } });
    expect(listing).toContain("00_현장 보고서.docx");
    expect(listing).toContain("01_사진대지.hwpx");
    expect(execFileSync("zipinfo", [file], { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } })).toMatch(/-rw-r--r--.*unx/);
    expect(execFileSync("unzip", ["-p", file, "00_현장 보고서.docx"], { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } })).toBe("본문");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
