import { describe, expect, it, vi } from "vitest";
import { EMPTY_AUTH_FORM, submitAuthForm, type AuthFormDeps, type AuthFormValues, type AuthMode } from "./auth-form";

const t = (key: string) => `<${key}>`;
const user = { id: "u1", name: "Kim", email: "k@x.kr" };

function fakeService(overrides: Partial<NonNullable<AuthFormDeps["service"]>> = {}) {
  return {
    authReset: vi.fn(async () => ({ error: null })),
    authUpdatePassword: vi.fn(async () => ({ error: null })),
    authSignUp: vi.fn(async () => ({ user, error: null, needsConfirmation: false })),
    authSignIn: vi.fn(async () => ({ user, error: null })),
    ...overrides,
  };
}

function run(mode: AuthMode, values: Partial<AuthFormValues>, service: AuthFormDeps["service"] = fakeService()) {
  const deps: AuthFormDeps = { service, t, setRemember: vi.fn(), wait: vi.fn(async () => undefined) };
  return { deps, outcome: submitAuthForm(mode, { ...EMPTY_AUTH_FORM, ...values }, deps) };
}

describe("sign-in screen submission", () => {
  it.each<[string, AuthMode, Partial<AuthFormValues>, string]>([
    ["mismatch is checked before consent", "signup", { password: "a", password2: "b" }, "<a_pw_mismatch>"],
    ["marketing alone is not consent", "signup", { password: "a", password2: "a", marketing: true }, "<a_need_agree>"],
    ["terms without privacy is not consent", "signup", { password: "a", password2: "a", terms: true }, "<a_need_agree>"],
    ["a new password must be typed twice alike", "update", { password: "a", password2: "b" }, "<a_pw_mismatch>"],
  ])("refuses before calling the backend: %s", async (_case, mode, values, message) => {
    const service = fakeService();
    expect(await run(mode, values, service).outcome).toEqual({ kind: "error", message });
    expect(service.authSignUp).not.toHaveBeenCalled();
    expect(service.authUpdatePassword).not.toHaveBeenCalled();
  });

  it("shows 'check your mail' for a sign-up that waits for confirmation", async () => {
    const service = fakeService({ authSignUp: vi.fn(async () => ({ user, error: null, needsConfirmation: true })) });
    const values = { email: " k@x.kr ", password: "pw", password2: "pw", terms: true, privacy: true };
    expect(await run("signup", values, service).outcome).toEqual({ kind: "confirm" });
    expect(service.authSignUp).toHaveBeenCalledWith("k@x.kr", "pw", "k", expect.objectContaining({ terms: true, privacy: true, marketing: false, policyVersion: "2026-06-08" }));
  });

  it.each([
    ["the backend's message", { user: null, error: "Invalid login credentials" }, "Invalid login credentials"],
    ["the unspecific failure", { user: null, error: null }, "<au_err_auth>"],
  ])("shows %s when sign-in fails", async (_case, answer, message) => {
    const service = fakeService({ authSignIn: vi.fn(async () => answer) });
    expect(await run("login", { email: "k@x.kr" }, service).outcome).toEqual({ kind: "error", message });
  });

  it("keeps the session for this browser session only when 'keep me signed in' is off", async () => {
    const service = fakeService();
    const { deps, outcome } = run("login", { email: "k@x.kr", password: "pw", remember: false }, service);
    expect(await outcome).toEqual({ kind: "authed", user });
    expect(deps.setRemember).toHaveBeenCalledWith(false);
    expect(vi.mocked(deps.setRemember).mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(service.authSignIn).mock.invocationCallOrder[0] ?? 0);
  });

  it("reports a reset mail error and otherwise shows the sent view", async () => {
    const failing = fakeService({ authReset: vi.fn(async () => ({ error: "rate limited" })) });
    expect(await run("reset", { email: "k@x.kr" }, failing).outcome).toEqual({ kind: "error", message: "rate limited" });
    expect(await run("reset", { email: "k@x.kr" }).outcome).toEqual({ kind: "sent" });
  });
});

describe("demonstration sign-in without a backend", () => {
  it.each<[AuthMode, Partial<AuthFormValues>, { id: string; name: string; email: string }]>([
    ["signup", { email: "lee@x.kr", password: "a", password2: "a", terms: true, privacy: true }, { id: "u_new", name: "lee", email: "lee@x.kr" }],
    ["signup", { password: "a", password2: "a", terms: true, privacy: true }, { id: "u_new", name: "<au_demo_name>", email: "name@company.com" }],
    ["login", { email: "me@x.kr" }, { id: "u_me", name: "김하늘", email: "me@x.kr" }],
  ])("%s %j", async (mode, values, expected) => {
    const { deps, outcome } = run(mode, values, null);
    expect(await outcome).toEqual({ kind: "authed", user: expected });
    expect(deps.wait).toHaveBeenCalledWith(650);
  });

  it("shows the sent view at once for a reset", async () => {
    const { deps, outcome } = run("reset", {}, null);
    expect(await outcome).toEqual({ kind: "sent" });
    expect(deps.wait).not.toHaveBeenCalled();
  });
});
