import { afterEach, describe, expect, it, vi } from "vitest";
import { AXNoCredentialError, AxProxyError, parseRetryAfter, postToProxy, postWithTitleBlock, PROXY_TIMEOUT_MS } from "./proxy";

type Endpoint = Parameters<typeof postToProxy>[1];

function fakeFetch(status: number, body: string, headers: Record<string, string> = {}) {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status, headers }));
}

afterEach(() => vi.useRealTimers());

describe("proxy calls", () => {
  it("posts JSON with the session token to the endpoint under the base", async () => {
    const fetch = fakeFetch(200, '{"ok":true}');
    const answer = await postToProxy({ proxyUrl: "https://norvane.example/", getToken: async () => "tok", fetch }, "qa", { question: "축척?" });
    expect(answer).toEqual({ ok: true });
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe("https://norvane.example/api/ax/qa");
    expect(init!.method).toBe("POST");
    expect(init!.headers).toEqual({ "Content-Type": "application/json", Authorization: "Bearer tok" });
    expect(JSON.parse(String(init!.body))).toEqual({ question: "축척?" });
  });

  it("sends no Authorization header without a signed-in user", async () => {
    const fetch = fakeFetch(200, "{}");
    await postToProxy({ proxyUrl: "http://x", getToken: () => null, fetch }, "measure", {});
    expect(fetch.mock.calls[0]![1]!.headers).toEqual({ "Content-Type": "application/json" });
  });

  // Each endpoint × status: only 503 from measure and analyze means "no credential".
  it.each<[Endpoint, number, string]>([
    ["measure", 503, "no-credential"],
    ["analyze", 503, "no-credential"],
    ["qa", 503, "AI proxy error 503: 준비되지 않았습니다"],
    ["review", 503, "AI proxy error 503: 준비되지 않았습니다"],
    ["measure", 401, "AI proxy error 401: 준비되지 않았습니다"],
    ["analyze", 422, "AI proxy error 422: 준비되지 않았습니다"],
    ["review", 501, "AI proxy error 501: 준비되지 않았습니다"],
    ["qa", 500, "AI proxy error 500: 준비되지 않았습니다"],
  ])("%s answering %i fails with %s", async (endpoint, status, expected) => {
    const failure = await postToProxy({ proxyUrl: "http://x", fetch: fakeFetch(status, "준비되지 않았습니다") }, endpoint, {}).catch((e: unknown) => e);
    if (expected === "no-credential") {
      expect(failure).toBeInstanceOf(AXNoCredentialError);
      expect(failure).toMatchObject({ status: 503, message: "준비되지 않았습니다" });
    } else {
      expect(failure).toBeInstanceOf(AxProxyError);
      expect(failure).toMatchObject({ status, message: expected });
    }
  });

  it("keeps the default no-credential message when the body is empty", async () => {
    const failure = await postToProxy({ proxyUrl: "http://x", fetch: fakeFetch(503, "") }, "analyze", {}).catch((e: unknown) => e);
    expect((failure as Error).message).toBe("No Claude credential available");
  });

  it("reads a busy answer's Retry-After in seconds or as a date", async () => {
    const failure = await postToProxy({ proxyUrl: "http://x", fetch: fakeFetch(429, "잠시 후 다시 시도하세요", { "Retry-After": "3" }) }, "measure", {}).catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 429, retryAfterSeconds: 3, message: "AI proxy error 429: 잠시 후 다시 시도하세요" });
    expect(parseRetryAfter(new Date(10_000 + 4_500).toUTCString(), 10_000)).toBe(4);
    expect(parseRetryAfter("soon")).toBeUndefined();
  });

  it("refuses a success whose body is not JSON", async () => {
    const failure = await postToProxy({ proxyUrl: "http://x", fetch: fakeFetch(200, "<html>") }, "qa", {}).catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 200, message: "AI proxy error 200: not JSON" });
  });

  it("reports an unreachable proxy as a failure with status 0", async () => {
    const fetch = vi.fn(async () => {
      throw new TypeError("Failed to fetch");
    });
    const failure = await postToProxy({ proxyUrl: "http://x", fetch }, "qa", {}).catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 0, message: "AI proxy error: Failed to fetch" });
  });

  function hangingFetch() {
    return vi.fn(
      (_url: string, init?: RequestInit) =>
        new Promise<Response>((_resolve, reject) => {
          init!.signal!.addEventListener("abort", () => reject(new DOMException("Aborted", "AbortError")));
        }),
    );
  }

  it("gives up after the time-out instead of waiting forever", async () => {
    vi.useFakeTimers();
    const call = postToProxy({ proxyUrl: "http://x", fetch: hangingFetch() }, "review", {}).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(PROXY_TIMEOUT_MS - 1);
    let settled = false;
    void call.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const failure = (await call) as AxProxyError;
    expect(failure).toBeInstanceOf(AxProxyError);
    expect(failure.timedOut).toBe(true);
  });

  it("is cancelled by the caller's signal with an AbortError, before or during the call", async () => {
    const controller = new AbortController();
    const fetch = hangingFetch();
    const call = postToProxy({ proxyUrl: "http://x", fetch }, "analyze", {}, controller.signal).catch((e: unknown) => e);
    await vi.waitFor(() => expect(fetch).toHaveBeenCalled());
    controller.abort();
    expect(await call).toMatchObject({ name: "AbortError" });
    const late = fakeFetch(200, "{}");
    expect(await postToProxy({ proxyUrl: "http://x", fetch: late }, "analyze", {}, controller.signal).catch((e: unknown) => e)).toMatchObject({ name: "AbortError" });
    expect(late).not.toHaveBeenCalled();
  });
});

describe("the title block at print resolution", () => {
  const wanted = { region: { x: 0.7, y: 0.8, width: 0.2, height: 0.15 }, dpi: 300 };
  const asked = JSON.stringify({ titleBlockRequest: wanted });
  // The proxy asks in its answer or, where it could not answer, in its refusal's details.
  it.each([
    ["an answer", () => new Response(JSON.stringify({ analysis: { scale: "" }, titleBlockRequest: wanted }), { status: 200 })],
    ["a refusal", () => new Response("축척을 읽을 수 없습니다", { status: 422, headers: { "Norvane-Refusal-Details": asked } })],
  ])("is rendered and sent once more where %s asks for it", async (_, firstAnswer) => {
    const fetch = vi
      .fn(async (_url: string, _init?: RequestInit) => new Response('{"analysis":{"scale":"1:100"}}', { status: 200 }))
      .mockImplementationOnce(async () => firstAnswer());
    const renderTitleBlock = vi.fn(async () => "Q1JPUA==");
    const answer = await postWithTitleBlock({ proxyUrl: "http://x", fetch }, "analyze", { pageImageBase64: "UEFHRQ==", renderTitleBlock });
    expect(answer).toEqual({ analysis: { scale: "1:100" } });
    expect(renderTitleBlock).toHaveBeenCalledWith(wanted);
    const bodies = fetch.mock.calls.map(([, init]) => JSON.parse(String(init!.body)));
    expect(bodies).toEqual([
      { pageImageBase64: "UEFHRQ==" },
      { pageImageBase64: "UEFHRQ==", titleBlockImageBase64: "Q1JPUA==", titleBlockRegion: wanted.region },
    ]);
  });

  it("keeps the first answer or refusal without a renderer or when rendering fails", async () => {
    const answering = fakeFetch(200, JSON.stringify({ analysis: {}, titleBlockRequest: wanted }));
    expect(await postWithTitleBlock({ proxyUrl: "http://x", fetch: answering }, "analyze", {})).toMatchObject({ analysis: {} });
    const refusing = fakeFetch(422, "축척을 읽을 수 없습니다", { "Norvane-Refusal-Details": asked });
    const failing = vi.fn(async () => Promise.reject(new Error("no canvas")));
    const failure = await postWithTitleBlock({ proxyUrl: "http://x", fetch: refusing }, "measure", { renderTitleBlock: failing }).catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 422, details: { titleBlockRequest: wanted } });
    expect([answering.mock.calls.length, refusing.mock.calls.length]).toEqual([1, 1]);
  });
});
