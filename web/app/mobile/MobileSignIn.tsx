// The phone-sized sign-in card; accounts are made on the web.
import { useState, type FormEvent } from "react";
import { useToast } from "../../core/feedback/toast";
import { authReset, authSignIn } from "../../core/identity/auth";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellInput } from "../../core/ui/shell/ShellForm";
import { useDictionary, useLang } from "../../text/lang";
import type { Lang } from "../../text/language";

const LANGS: readonly [Lang, string][] = [
  ["ko", "KO"],
  ["en", "EN"],
];

export function MobileSignIn() {
  const d = useDictionary();
  const t = d.mobile.login;
  const { lang, setLang } = useLang();
  const toast = useToast();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || email.trim() === "" || password === "") return;
    setBusy(true);
    setError(null);
    const result = await authSignIn(email.trim(), password);
    setBusy(false);
    if (result.error) setError(result.error);
  };

  const reset = async () => {
    if (email.trim() === "") {
      setError(t.resetNeedEmail);
      return;
    }
    const result = await authReset(email.trim());
    if (result.error) setError(result.error);
    else toast.success(t.resetSent);
  };

  return (
    <div className="mb-center">
      <form className="mb-card mb-card--narrow mb-login" onSubmit={submit}>
        <h1 className="mb-brand">{d.app.name}</h1>
        <ShellInput type="email" autoComplete="email" placeholder={t.email} aria-label={t.email} value={email} onChange={(e) => setEmail(e.target.value)} />
        <ShellInput type="password" autoComplete="current-password" placeholder={t.password} aria-label={t.password} value={password} onChange={(e) => setPassword(e.target.value)} />
        {error && (
          <p className="mb-error" role="alert">
            {error}
          </p>
        )}
        <ShellButton type="submit" variant="primary" size="lg" block busy={busy}>
          {busy ? t.submitting : t.submit}
        </ShellButton>
        <ShellButton variant="ghost" block onClick={() => void reset()}>
          {t.reset}
        </ShellButton>
        <p className="mb-hint">{t.signupHint}</p>
        <div className="mb-langs" role="group">
          {LANGS.map(([code, label]) => (
            <button key={code} type="button" className="mb-lang" aria-pressed={lang === code} onClick={() => setLang(code)}>
              {label}
            </button>
          ))}
        </div>
      </form>
    </div>
  );
}
