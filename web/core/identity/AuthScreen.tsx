// The sign-in screen: log in, sign up, reset password and set a new password. The router
// decides when it is shown and what follows a sign-in.
import { useEffect, useRef, useState, type FormEvent } from "react";
import type { Lang } from "../../text/language";
import type { Translator } from "../../text/translator";
import { sessionStorageAdapter, supabaseConfigured } from "../backend/client";
import { settings } from "../config";
import { enterLocalMode } from "../local-mode";
import { detectPlatform } from "../platform/detect";
import { Icon } from "../ui/icon";
import { ShellButton } from "../ui/shell/ShellButton";
import { ShellSegmented } from "../ui/shell/ShellControls";
import { ShellIconButton } from "../ui/shell/ShellIconButton";
import { authService } from "./auth";
import { EMPTY_AUTH_FORM, SAMPLE_EMAIL, submitAuthForm, type AuthFormValues, type AuthMode } from "./auth-form";
import type { OAuthProvider } from "./auth-service";
import { AuthField } from "./AuthField";
import { AuthHero } from "./AuthHero";
import { ConsentBlock } from "./ConsentBlock";
import { ProviderButtons } from "./ProviderButtons";
import type { SessionUser } from "./session-user";
import { cacheUser } from "./shell-store";
import "./auth-screen.css";

export type Theme = "light" | "dark";

export interface AuthScreenProps {
  t: Translator;
  lang: Lang;
  setLang: (lang: Lang) => void;
  theme: Theme;
  setTheme: (theme: Theme) => void;
  mode: AuthMode;
  setMode: (mode: AuthMode) => void;
  onAuthed: (user: SessionUser) => void;
  onHome: () => void;
  onPasswordUpdated: () => void;
}

/** What the finished view says: a reset mail, a sign-up confirmation, or a changed password. */
type DoneKind = "sent" | "confirm" | "updated";

export function AuthScreen(props: AuthScreenProps) {
  const { t, lang, setLang, theme, setTheme, mode, setMode, onAuthed, onHome, onPasswordUpdated } = props;
  const [values, setValues] = useState<AuthFormValues>(EMPTY_AUTH_FORM);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [done, setDone] = useState<{ kind: DoneKind; mode: AuthMode } | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const patch = (p: Partial<AuthFormValues>) => setValues((v) => ({ ...v, ...p }));
  const switchMode = (next: AuthMode) => {
    setError("");
    setDone(null);
    setMode(next);
  };

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setError("");
    setBusy(true);
    const outcome = await submitAuthForm(mode, values, {
      service: supabaseConfigured ? authService : null,
      t,
      setRemember: (remember) => sessionStorageAdapter.setRemember(remember),
    });
    if (!mounted.current) return;
    setBusy(false);
    if (outcome.kind === "error") setError(outcome.message);
    else if (outcome.kind === "authed") {
      cacheUser(outcome.user);
      onAuthed(outcome.user);
    } else setDone({ kind: outcome.kind, mode });
  }

  async function provider(p: OAuthProvider) {
    if (busy) return;
    setError("");
    if (!supabaseConfigured) {
      setError(t("au_demo_email_hint"));
      return;
    }
    setBusy(true);
    const { error: failure } = await authService.authSignInOAuth(p);
    if (failure && mounted.current) {
      setBusy(false);
      setError(failure);
    }
  }

  const prefix = `a_${mode}`;
  const isDesktop = detectPlatform() === "desktop";

  return (
    <div className="au-page" lang={lang}>
      <AuthHero t={t} onHome={onHome} />
      <main className="au-side">
        <div className="au-topbar">
          <ShellButton variant="ghost" icon="chevLeft" onClick={onHome}>
            {t("au_home")}
          </ShellButton>
          <div className="au-topbar-right">
            <ShellSegmented
              options={[
                { value: "ko", label: "KO" },
                { value: "en", label: "EN" },
              ]}
              value={lang}
              onChange={setLang}
            />
            <ShellIconButton
              name={theme === "dark" ? "sun" : "moon"}
              tip={t(theme === "dark" ? "theme_to_light" : "theme_to_dark")}
              tipSide="bottom"
              onClick={() => setTheme(theme === "dark" ? "light" : "dark")}
            />
          </div>
        </div>
        <div className="au-center">
          <section className="au-card">
            {done?.mode === mode ? (
              <DoneView t={t} done={done.kind} email={values.email.trim()} onDashboard={onPasswordUpdated} onBack={() => switchMode("login")} />
            ) : (
              <>
                <h2 className="au-title">{t(`${prefix}_t`)}</h2>
                <p className="au-sub">{t(`${prefix}_s`)}</p>
                {(mode === "login" || mode === "signup") && <ProviderButtons t={t} busy={busy} onProvider={(p) => void provider(p)} />}
                <form className="au-form" onSubmit={(e) => void submit(e)} noValidate>
                  {mode === "signup" && (
                    <AuthField label={t("a_name")} value={values.name} placeholder={t("au_name_ph")} autoComplete="name" onChange={(e) => patch({ name: e.target.value })} />
                  )}
                  {mode !== "update" && (
                    <AuthField
                      label={t("a_email")}
                      type="email"
                      autoComplete="email"
                      value={values.email}
                      placeholder={SAMPLE_EMAIL}
                      onChange={(e) => patch({ email: e.target.value })}
                    />
                  )}
                  {mode !== "reset" && (
                    <AuthField
                      label={t("a_pw")}
                      hint={mode === "login" ? undefined : t("a_pw_ph")}
                      type="password"
                      autoComplete={mode === "login" ? "current-password" : "new-password"}
                      value={values.password}
                      placeholder={t("a_pw_ph")}
                      onChange={(e) => patch({ password: e.target.value })}
                    />
                  )}
                  {(mode === "signup" || mode === "update") && (
                    <AuthField
                      label={t("a_pw2")}
                      type="password"
                      autoComplete="new-password"
                      value={values.password2}
                      onChange={(e) => patch({ password2: e.target.value })}
                    />
                  )}
                  {mode === "signup" && (
                    <ConsentBlock
                      t={t}
                      homepageOrigin={settings.homepageOrigin}
                      terms={values.terms}
                      privacy={values.privacy}
                      marketing={values.marketing}
                      onChange={patch}
                    />
                  )}
                  {mode === "login" && (
                    <div className="au-login-row">
                      <label className="au-check">
                        <input type="checkbox" checked={values.remember} onChange={(e) => patch({ remember: e.target.checked })} />
                        <span>{t("a_remember")}</span>
                      </label>
                      <button type="button" className="au-link" onClick={() => switchMode("reset")}>
                        {t("a_forgot")}
                      </button>
                    </div>
                  )}
                  {error && (
                    <div className="au-error" role="alert">
                      {error}
                    </div>
                  )}
                  <ShellButton type="submit" variant="primary" size="lg" block busy={busy}>
                    {t(`${prefix}_btn`)}
                  </ShellButton>
                </form>
                <SwitchLine t={t} mode={mode} onSwitch={switchMode} />
                {isDesktop && (
                  <div className="au-local">
                    <ShellButton block icon="monitor" onClick={enterLocalMode}>
                      {t("lm_open")}
                    </ShellButton>
                    <p className="au-note">{t("lm_open_sub")}</p>
                  </div>
                )}
                <p className="au-secured">
                  <Icon name="pin" size={13} />
                  {t("a_supabase")}
                </p>
              </>
            )}
          </section>
          {mode === "login" && !supabaseConfigured && <p className="au-demo">{t("a_demo_hint")}</p>}
        </div>
      </main>
    </div>
  );
}

const SWITCH_LINES: Partial<Record<AuthMode, { lead?: string; to: AuthMode; label: string }>> = {
  login: { lead: "a_no_acct", to: "signup", label: "a_signup_btn" },
  signup: { lead: "a_have_acct", to: "login", label: "a_login_btn" },
  reset: { to: "login", label: "a_back_login" },
};

function SwitchLine({ t, mode, onSwitch }: { t: Translator; mode: AuthMode; onSwitch: (m: AuthMode) => void }) {
  const line = SWITCH_LINES[mode];
  if (!line) return null;
  return (
    <p className="au-switch">
      {line.lead && `${t(line.lead)} `}
      <button type="button" className="au-link" onClick={() => onSwitch(line.to)}>
        {t(line.label)}
      </button>
    </p>
  );
}

interface DoneViewProps {
  t: Translator;
  done: DoneKind;
  email: string;
  onDashboard: () => void;
  onBack: () => void;
}

function DoneView({ t, done, email, onDashboard, onBack }: DoneViewProps) {
  const updated = done === "updated";
  return (
    <div className="au-done">
      <div className="au-done-icon">
        <Icon name="send" size={22} />
      </div>
      <h2 className="au-title">{t(updated ? "a_updated_t" : "a_sent_t")}</h2>
      <p className="au-sub">
        {updated ? (
          t("a_updated_s")
        ) : (
          <>
            {t(done === "confirm" ? "a_confirm_s" : "a_sent_s")} <b>{email || SAMPLE_EMAIL}</b>
          </>
        )}
      </p>
      {updated ? (
        <ShellButton variant="primary" size="lg" block onClick={onDashboard}>
          {t("a_go_dashboard")}
        </ShellButton>
      ) : (
        <ShellButton block icon="chevLeft" onClick={onBack}>
          {t("a_back_login")}
        </ShellButton>
      )}
    </div>
  );
}
