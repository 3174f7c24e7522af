import { describe, expect, it } from "vitest";
import { dictionaryFor } from "../../text/dictionary";
import { rfiActivityText } from "../rfis/activity";
import { submittalActivityText } from "../submittals/steps";
import { attachmentDisplayName, attachmentExtension } from "./records";
import type { RecordActivity } from "./types";

describe("attachments", () => {
  it.each([
    [{ name: "Plan.PDF", type: "application/pdf" }, "pdf"],
    [{ name: "noext", type: "image/svg+xml" }, "svg"],
    [{ name: "", type: "" }, "bin"],
  ])("extension of %o is %s", (file, extension) => {
    expect(attachmentExtension(file)).toBe(extension);
  });
  it.each([
    [{ caption: "상세도", storage_path: "p/rfi_r__0a-1b.pdf" }, "상세도"],
    [{ caption: "  ", storage_path: "p/rfi_r1__0a1b-22cd.pdf" }, "rfi_r1.pdf"],
    [{ caption: null, storage_path: "p/plain-name.pdf" }, "plain-name.pdf"],
  ])("display name of %o is %s", (attachment, name) => {
    expect(attachmentDisplayName(attachment)).toBe(name);
  });
});

describe("activity lines", () => {
  const ko = dictionaryFor("ko");
  const nameOf = (id: string | null) => (id === "u1" ? "김철수" : "외부");
  const entry = (kind: string, from_val: string | null = null, to_val: string | null = null): RecordActivity =>
    ({ id: "a", kind, from_val, to_val, actor: "u1", created_at: "" });
  it.each([
    ["rfi", entry("status", "open", "answered"), "상태 변경: 접수 → 회신완료"],
    ["rfi", entry("status", null, "answered"), "상태 변경"],
    ["rfi", entry("ball"), "Ball-in-court 변경: 미지정"],
    ["rfi", entry("answered"), "공식 회신"],
    ["rfi", entry("reviewer", null, "u1"), "reviewer"],
    ["rfi", entry("constructor"), "constructor"],
    ["submittal", entry("ball", null, "u1"), "Ball-in-court 변경: 김철수"],
    ["submittal", entry("review", null, "approvedAsNoted"), "검토 응답: 조건부 승인"],
    ["submittal", entry("reviewer"), "검토자 배정"],
    ["submittal", entry("answered"), "answered"],
  ] as const)("%s %o → %s", (family, row, line) => {
    const text = family === "rfi" ? rfiActivityText({ ...row, rfi_id: "r" }, ko.rfi, nameOf) : submittalActivityText({ ...row, item_id: "s" }, ko.submittal, nameOf);
    expect(text).toBe(line);
  });
});
