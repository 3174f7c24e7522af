import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../text/translator";
import type { AuthMode } from "./auth-form";
import { AuthScreen } from "./AuthScreen";
import { cachedUser } from "./shell-store";

const fake = vi.hoisted(() => ({
  service: {
    authSignIn: vi.fn(),
    authSignUp: vi.fn(),
    authReset: vi.fn(),
    authUpdatePassword: vi.fn(),
    authSignInOAuth: vi.fn(),
  },
  setRemember: vi.fn(),
}));
vi.mock("./auth", () => ({ authService: fake.service }));
vi.mock("../backend/client", () => ({ supabaseConfigured: true, sessionStorageAdapter: { setRemember: fake.setRemember } }));

const t = translatorFor("en");
const user = { id: "u1", name: "Kim", email: "kim@x.kr" };

function Harness({ initial, onAuthed }: { initial: AuthMode; onAuthed: (u: unknown) => void }) {
  const [mode, setMode] = useState<AuthMode>(initial);
  return (
    <AuthScreen
      t={t}
      lang="en"
      setLang={() => undefined}
      theme="light"
      setTheme={() => undefined}
      mode={mode}
      setMode={setMode}
      onAuthed={onAuthed}
      onHome={() => undefined}
      onPasswordUpdated={() => undefined}
    />
  );
}

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const submit = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));

beforeEach(() => {
  localStorage.clear();
  for (const fn of Object.values(fake.service)) fn.mockReset();
  fake.setRemember.mockReset();
});
afterEach(cleanup);

describe("AuthScreen", () => {
  it("logs in, caches the user and honours an unticked 'keep me signed in'", async () => {
    fake.service.authSignIn.mockResolvedValue({ user, error: null });
    const onAuthed = vi.fn();
    render(<Harness initial="login" onAuthed={onAuthed} />);
    type("Email", "kim@x.kr");
    type("Password", "secret123");
    fireEvent.click(screen.getByLabelText("Keep me signed in"));
    submit("Log in");
    await waitFor(() => expect(onAuthed).toHaveBeenCalledWith(user));
    expect(fake.service.authSignIn).toHaveBeenCalledWith("kim@x.kr", "secret123");
    expect(fake.setRemember).toHaveBeenCalledWith(false);
    expect(cachedUser()).toEqual(user);
  });

  it("shows the backend's message when log-in fails", async () => {
    fake.service.authSignIn.mockResolvedValue({ user: null, error: "Invalid login credentials" });
    render(<Harness initial="login" onAuthed={vi.fn()} />);
    submit("Log in");
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Invalid login credentials");
  });

  it("validates sign-up in order and ends on 'check your email' when confirmation is needed", async () => {
    fake.service.authSignUp.mockResolvedValue({ user, error: null, needsConfirmation: true });
    const onAuthed = vi.fn();
    render(<Harness initial="signup" onAuthed={onAuthed} />);
    type("Email", "kim@x.kr");
    type("Password", "secret123");
    type("Confirm password", "secret124");
    submit("Sign up");
    expect((await screen.findByRole("alert")).textContent).toBe(t("a_pw_mismatch"));

    type("Confirm password", "secret123");
    fireEvent.click(screen.getByLabelText(t("a_agree_marketing"), { exact: false }));
    submit("Sign up");
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(t("a_need_agree")));
    expect(fake.service.authSignUp).not.toHaveBeenCalled();

    fireEvent.click(screen.getByLabelText("Agree to all"));
    submit("Sign up");
    expect(await screen.findByText("Check your email")).toBeTruthy();
    expect(screen.getByText("kim@x.kr")).toBeTruthy();
    expect(onAuthed).not.toHaveBeenCalled();
    expect(cachedUser()).toBeNull();

    submit("Back to log in");
    expect(screen.getByRole("heading", { name: "Welcome back" })).toBeTruthy();
    expect((screen.getByLabelText("Email") as HTMLInputElement).value).toBe("kim@x.kr");
  });

  it("sends a reset link and returns to log-in", async () => {
    fake.service.authReset.mockResolvedValue({ error: null });
    render(<Harness initial="login" onAuthed={vi.fn()} />);
    fireEvent.click(screen.getByRole("button", { name: "Forgot password?" }));
    type("Email", "kim@x.kr");
    submit("Send reset link");
    expect(await screen.findByText(t("a_sent_s"), { exact: false })).toBeTruthy();
    expect(fake.service.authReset).toHaveBeenCalledWith("kim@x.kr");
    submit("Back to log in");
    expect(screen.getByRole("heading", { name: "Welcome back" })).toBeTruthy();
  });

  it("shows a provider error and accepts no second provider click while one is running", async () => {
    let finish: (v: { error: string }) => void = () => undefined;
    fake.service.authSignInOAuth.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    render(<Harness initial="login" onAuthed={vi.fn()} />);
    submit("Continue with Kakao");
    expect((screen.getByRole("button", { name: "Continue with Google" }) as HTMLButtonElement).disabled).toBe(true);
    finish({ error: "아직 준비 중입니다 — 소셜 로그인 제공자 설정이 완료되면 사용할 수 있어요." });
    expect((await screen.findByRole("alert")).textContent).toContain("아직 준비 중입니다");
    expect(fake.service.authSignInOAuth).toHaveBeenCalledTimes(1);
    expect(fake.service.authSignInOAuth).toHaveBeenCalledWith("kakao");
  });

  it("offers local-only mode in the desktop shell only", () => {
    render(<Harness initial="login" onAuthed={vi.fn()} />);
    expect(screen.queryByRole("button", { name: t("lm_open") })).toBeNull();
    cleanup();
    (window as { __NORVANE__?: unknown }).__NORVANE__ = { invoke: vi.fn() };
    try {
      render(<Harness initial="login" onAuthed={vi.fn()} />);
      expect(screen.getByRole("button", { name: t("lm_open") })).toBeTruthy();
    } finally {
      delete (window as { __NORVANE__?: unknown }).__NORVANE__;
    }
  });
});
