// What one submission of the sign-in screen does, in the screen's fixed order: validation
// first, then the backend (or the demonstration sign-in without one).
import type { Translator } from "../../text/translator";
import { POLICY_VERSION, type AuthService, type Consent } from "./auth-service";
import { demoUser } from "./demo-workspace";
import { emailLocalPart, type SessionUser } from "./session-user";

export type AuthMode = "login" | "signup" | "reset" | "update";

export interface AuthFormValues {
  email: string;
  name: string;
  password: string;
  password2: string;
  terms: boolean;
  privacy: boolean;
  marketing: boolean;
  remember: boolean;
}

export const EMPTY_AUTH_FORM: AuthFormValues = {
  email: "",
  name: "",
  password: "",
  password2: "",
  terms: false,
  privacy: false,
  marketing: false,
  remember: true,
};

export const SAMPLE_EMAIL = "name@company.com";
export const DEMO_SIGN_IN_DELAY_MS = 650;

export type AuthOutcome =
  | { kind: "error"; message: string }
  | { kind: "sent" }
  /** The new account signs in only after its confirmation link is followed. */
  | { kind: "confirm" }
  | { kind: "updated" }
  | { kind: "authed"; user: SessionUser };

export interface AuthFormDeps {
  /** The auth service, or null in a build without a backend. */
  service: Pick<AuthService, "authReset" | "authUpdatePassword" | "authSignUp" | "authSignIn"> | null;
  t: Translator;
  setRemember: (remember: boolean) => void;
  now?: () => Date;
  wait?: (ms: number) => Promise<void>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function displayName(values: AuthFormValues, fallback: string): string {
  return values.name.trim() || emailLocalPart(values.email.trim()) || fallback;
}

export async function submitAuthForm(mode: AuthMode, values: AuthFormValues, deps: AuthFormDeps): Promise<AuthOutcome> {
  const { service, t } = deps;
  const email = values.email.trim();
  const error = (message: string): AuthOutcome => ({ kind: "error", message });

  if (mode === "reset") {
    if (service) {
      const result = await service.authReset(email);
      if (result.error) return error(result.error);
    }
    return { kind: "sent" };
  }

  if ((mode === "update" || mode === "signup") && values.password !== values.password2) return error(t("a_pw_mismatch"));

  if (mode === "update") {
    if (service) {
      const result = await service.authUpdatePassword(values.password);
      if (result.error) return error(result.error);
    }
    return { kind: "updated" };
  }

  if (mode === "signup" && !(values.terms && values.privacy)) return error(t("a_need_agree"));

  if (!service) {
    await (deps.wait ?? sleep)(DEMO_SIGN_IN_DELAY_MS);
    const user =
      mode === "signup"
        ? { id: "u_new", name: displayName(values, t("au_demo_name")), email: email || SAMPLE_EMAIL }
        : demoUser(email);
    return { kind: "authed", user };
  }

  if (mode === "signup") {
    const consent: Consent = {
      terms: values.terms,
      privacy: values.privacy,
      marketing: values.marketing,
      at: (deps.now?.() ?? new Date()).toISOString(),
      policyVersion: POLICY_VERSION,
    };
    deps.setRemember(true);
    const result = await service.authSignUp(email, values.password, displayName(values, t("sh_user_fallback")), consent);
    if (result.error || !result.user) return error(result.error || t("au_err_auth"));
    return result.needsConfirmation ? { kind: "confirm" } : { kind: "authed", user: result.user };
  }

  deps.setRemember(values.remember);
  const result = await service.authSignIn(email, values.password);
  if (result.error || !result.user) return error(result.error || t("au_err_auth"));
  return { kind: "authed", user: result.user };
}
