import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import type { PutTransport } from "./put-transport";
import { uploadThroughScan } from "./scan-gate";

function fakeClient(answers: Record<string, unknown>): SupabaseClient {
  return {
    functions: { invoke: async (_name: string, { body }: { body: { action: string } }) => ({ data: answers[body.action], error: null }) },
  } as unknown as SupabaseClient;
}

const granted = { signedUrl: "http://x/upload", quarantine_path: "quarantine/s/1" };
const request = { sheetId: "s", realPath: "p/s__v1.pdf", file: new Blob(["%PDF"]) };

describe("uploadThroughScan", () => {
  it("reports rounded progress capped at 99 until the answer, then 100", async () => {
    const seen: number[] = [];
    const put: PutTransport = async (_url, _body, headers, onProgress) => {
      expect(headers).toEqual({ "x-upsert": "false" });
      [0, 333, 999, 1000].forEach((loaded) => onProgress(loaded, 1000));
      onProgress(5, 0);
      return { status: 200, text: "{}" };
    };
    await uploadThroughScan(fakeClient({ authorize: granted, promote: { status: "clean" } }), { ...request, put, onProgress: (p) => seen.push(p) });
    expect(seen).toEqual([0, 33, 99, 99, 100]);
  });

  it.each<[string, Record<string, unknown>, PutTransport, string, unknown]>([
    ["a grant without a URL", { authorize: { quarantine_path: "q" } }, async () => ({ status: 200, text: "" }), "uploadAuthDenied", undefined],
    ["a refused PUT", { authorize: granted }, async () => ({ status: 413, text: '{"message":"too big"}' }), "uploadHttpFailed", { status: 413 }],
    [
      "a network failure",
      { authorize: granted },
      async () => {
        throw new TypeError("fetch failed");
      },
      "uploadNetworkError",
      undefined,
    ],
    ["a verdict other than clean", { authorize: granted, promote: { status: "infected" } }, async () => ({ status: 200, text: "" }), "uploadSecurityRejected", undefined],
  ])("turns %s into its ApiError", async (_name, answers, put, code, payload) => {
    const error = await uploadThroughScan(fakeClient(answers), { ...request, put }).catch((e: unknown) => e);
    expect(error).toMatchObject({ code, payload });
  });
});
