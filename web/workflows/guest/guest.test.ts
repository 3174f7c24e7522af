import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import type { PutTransport } from "../../projects/service/put-transport";
import { guestErrorKind, guestViewKind, type GuestView } from "./guest-service";
import { attachIssuePhotoAsGuest, attachSubmittalFileAsGuest, ExternalUploadError } from "./guest-upload";
import { externalLinkStatus, externalLinkUrl, type ExternalToken } from "./links";
import { guestResponseMode } from "./ExternalGuestPage";

const NOW = new Date("2026-12-16T09:00:00Z");
const link = (fields: Partial<Pick<ExternalToken, "revoked_at" | "expires_at" | "responded_at" | "used_at">>) => ({
  revoked_at: null,
  responded_at: null,
  used_at: null,
  expires_at: "2026-12-23T09:00:00Z",
  ...fields,
});

describe("guest link state", () => {
  it.each([
    ["expires exactly now", link({ expires_at: NOW.toISOString() }), "expired"],
    ["revoked and expired", link({ revoked_at: "2026-12-01T00:00:00Z", expires_at: "2026-12-02T00:00:00Z" }), "revoked"],
    ["expired after a response", link({ responded_at: "2026-12-10T00:00:00Z", expires_at: "2026-12-11T00:00:00Z" }), "expired"],
    ["responded after viewing", link({ used_at: "2026-12-10T00:00:00Z", responded_at: "2026-12-10T01:00:00Z" }), "responded"],
    ["viewed", link({ used_at: "2026-12-10T00:00:00Z" }), "viewed"],
    ["untouched", link({}), "active"],
  ] as const)("%s", (_name, row, state) => {
    expect(externalLinkStatus(row, NOW)).toBe(state);
  });

  it("builds links from the product's web origin", () => {
    expect(externalLinkUrl("abc_-1", "https://app.norvane.kr")).toBe("https://app.norvane.kr/external/abc_-1");
  });
});

describe("guest page", () => {
  it.each([
    [{ code: "size" }, "size"],
    [Object.assign(new Error("x"), { code: "denied" }), "denied"],
    [new Error("이미 사용된 링크입니다"), "already"],
    [new TypeError("Failed to fetch"), "network"],
    [new Error("something else"), "unknown"],
    ["이미 사용", "already"],
    [new ExternalUploadError("type", "image/gif"), "type"],
  ] as const)("error kind of %o is %s", (error, kind) => {
    expect(guestErrorKind(error)).toBe(kind);
  });

  const rfiView = (fields: Partial<GuestView> = {}, rfi: Partial<NonNullable<GuestView["rfi"]>> = {}): GuestView => ({
    project_name: "현장",
    token_scope: "respond",
    responded: false,
    rfi: { number: 1, subject: "s", status: "open", due_date: null, body: "q", answer: null, answered_at: null, ...rfi },
    ...fields,
  });

  it.each([
    ["a responded link starts with the thanks", rfiView({ responded: true }), "thanks"],
    ["a view-only link on an unanswered RFI", rfiView({ token_scope: "view" }), "viewOnly"],
    ["an RFI answered meanwhile", rfiView({}, { answer: "예", status: "answered" }), "closed"],
    ["a voided RFI", rfiView({}, { status: "void" }), "closed"],
    ["an RFI in review", rfiView({}, { status: "inReview" }), "form"],
    ["a closed submittal still takes an opinion", {
      project_name: "p", token_scope: "respond", responded: false,
      submittal: { number: 1, title: "t", status: "closed", submittal_type: "other", spec_section: null, revision: 0 },
    }, "form"],
  ] as const)("%s", (_name, view, mode) => {
    expect(guestResponseMode(view, false)).toBe(mode);
  });

  it("tells the kinds apart by their key", () => {
    expect(guestViewKind({ project_name: "", token_scope: "view", responded: false })).toBe("rfi");
    expect(guestViewKind({ ...rfiView(), issue: { number: 1, title: "", status: "open", priority: "normal", due_date: null, description: null } })).toBe("issue");
  });
});

describe("guest uploads", () => {
  const MiB = 1024 * 1024;
  const fileOf = (name: string, type: string, bytes = 4) => new File([new Uint8Array(bytes)], name, { type });

  /** A backend that grants, stores and registers as told, and records what it was asked. */
  function backend(answers: { grant?: unknown; grantError?: string; putStatus?: number; putText?: string; attachError?: string } = {}) {
    const calls: string[] = [];
    const client = {
      functions: {
        invoke: async (name: string, options: { body: unknown }) => {
          calls.push(`${name} ${JSON.stringify(options.body)}`);
          return answers.grantError
            ? { data: null, error: { message: answers.grantError } }
            : { data: answers.grant ?? { path: "p/submittal_x__y.pdf", token: "t", signedUrl: "http://s/upload" }, error: null };
        },
      },
      rpc: async (name: string, args: Record<string, unknown>) => {
        calls.push(`${name} ${args.p_path} ${args.p_caption}`);
        return { data: answers.attachError ? null : { id: "1" }, error: answers.attachError ? { message: answers.attachError } : null };
      },
    } as unknown as SupabaseClient;
    const put: PutTransport = async (url, _body, _headers, onProgress) => {
      calls.push(`put ${url}`);
      onProgress(1, 2);
      return { status: answers.putStatus ?? 200, text: answers.putText ?? "{}" };
    };
    return { client, calls, put };
  }
  async function outcome(run: () => Promise<unknown>) {
    try {
      return await run();
    } catch (error) {
      return error instanceof ExternalUploadError ? { code: error.code, detail: error.detail, message: error.message } : error;
    }
  }

  it.each([
    ["an 11 MiB JPEG for an issue", "issue", fileOf("a.jpg", "image/jpeg", 11 * MiB), { code: "size", detail: `${11 * MiB}B` }],
    ["a PDF for an issue", "issue", fileOf("a.pdf", "application/pdf"), { code: "type", detail: "application/pdf" }],
    ["a file without a type", "submittal", fileOf("a", ""), { code: "type", detail: "(없음)" }],
  ] as const)("refuses %s before any request", async (_name, kind, file, refusal) => {
    const { client, calls, put } = backend();
    const attach = kind === "issue" ? attachIssuePhotoAsGuest : attachSubmittalFileAsGuest;
    expect(await outcome(() => attach(client, "tok", file, { put }))).toMatchObject({ ...refusal, message: `external upload failed: ${refusal.code}` });
    expect(calls).toEqual([]);
  });

  it("sends the same 11 MiB JPEG for a submittal: grant, upload with progress, registration", async () => {
    const { client, calls, put } = backend();
    const progress: number[] = [];
    const done = await attachSubmittalFileAsGuest(client, "tok", fileOf("큰사진.jpg", "image/jpeg", 11 * MiB), { put, onProgress: (p) => progress.push(p) });
    expect(done).toEqual({ path: "p/submittal_x__y.pdf", name: "큰사진.jpg" });
    expect(calls).toEqual([
      `external-upload {"token":"tok","contentType":"image/jpeg"}`,
      "put http://s/upload",
      "external_attach_submittal p/submittal_x__y.pdf 큰사진.jpg",
    ]);
    expect(progress).toEqual([50, 100]);
  });

  it.each([
    ["a refused grant", { grantError: "이 링크로는 첨부할 수 없습니다" }, { code: "denied", detail: "이 링크로는 첨부할 수 없습니다" }, 1],
    ["a reply without a grant", { grant: { path: "p/x.png" } }, { code: "denied", detail: "no grant" }, 1],
    ["a refused upload", { putStatus: 413, putText: '{"message":"too large"}' }, { code: "unknown", detail: "too large" }, 2],
    ["a refused registration", { attachError: "파일이 아직 올라오지 않았습니다" }, { code: "denied", detail: "파일이 아직 올라오지 않았습니다" }, 3],
  ] as const)("reports %s by its kind", async (_name, answers, refusal, steps) => {
    const { client, calls, put } = backend(answers);
    expect(await outcome(() => attachIssuePhotoAsGuest(client, "tok", fileOf("a.png", "image/png"), { put }))).toMatchObject(refusal);
    expect(calls).toHaveLength(steps);
  });
});
