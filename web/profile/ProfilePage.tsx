// "/profile": the account, appearance, notification, integration and organisation sections.
import { useEffect, useId, useMemo, useRef, useState, type FormEvent, type ReactNode } from "react";
import { ApiTokensPanel } from "../assistant/integrations/ApiTokensPanel";
import { OrganizationPanel } from "../assistant/integrations/OrganizationPanel";
import { supabaseConfigured } from "../core/backend/client";
import { useToast } from "../core/feedback/toast";
import { PROFILE_SECTIONS, type ProfileSection } from "../core/router/paths";
import type { ProfilePageProps } from "../core/router/route-pages";
import { Icon, type IconName } from "../core/ui/icon";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge, ShellSegmented, ShellToggle } from "../core/ui/shell/ShellControls";
import { Field, ShellInput } from "../core/ui/shell/ShellForm";
import { LANGUAGE_NAMES, type Lang } from "../text/language";
import { translatorFor, type Translator } from "../text/translator";
import { loadNotificationPrefs, NAME_EMPTY, saveEmailNotifications, updateDisplayName } from "./profile-service";
import "./profile.css";

const SECTION_ICONS: Record<ProfileSection, IconName> = {
  account: "user",
  appearance: "sun",
  notifications: "bell",
  integrations: "settings",
  org: "folder",
};

export const NAME_MAX = 80;

export function ProfilePage(props: ProfilePageProps) {
  const { lang, section, setSection } = props;
  const t = useMemo(() => translatorFor(lang), [lang]);
  const current = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    current.current?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [section]);

  return (
    <div className="pf-page">
      <header className="pf-head">
        <h1 className="pf-head__title">{t("profile_title")}</h1>
        <p className="pf-head__sub">{t("profile_sub")}</p>
        {!supabaseConfigured && <p className="pf-note">{t("profile_mock_note")}</p>}
      </header>
      <div className="pf-body">
        <nav className="pf-menu" aria-label={t("profile_menu")}>
          {PROFILE_SECTIONS.map((s) => (
            <button
              key={s}
              ref={s === section ? current : undefined}
              type="button"
              className="pf-menu__item"
              aria-current={s === section ? "page" : undefined}
              onClick={() => setSection(s)}
            >
              <Icon name={SECTION_ICONS[s]} size={16} />
              {t(`profile_sec_${s}`)}
            </button>
          ))}
        </nav>
        <section className="pf-pane" aria-label={t(`profile_sec_${section}`)}>
          <h2 className="pf-pane__title">{t(`profile_sec_${section}`)}</h2>
          <p className="pf-pane__sub">{t(`profile_sub_${section}`)}</p>
          <SectionPane {...props} t={t} />
        </section>
      </div>
    </div>
  );
}

function SectionPane(props: ProfilePageProps & { t: Translator }) {
  const { t } = props;
  switch (props.section) {
    case "account":
      return <AccountCard {...props} />;
    case "appearance":
      return <AppearanceCard {...props} />;
    case "notifications":
      return <NotificationsCard t={t} />;
    case "integrations":
      return (
        <>
          <ApiTokensPanel t={t} />
          <LinkCard title={t("profile_org_agent_title")} body={t("profile_org_agent_desc")}>
            {props.onOpenAgents && <ShellButton onClick={props.onOpenAgents}>{t("profile_org_agent_goto")}</ShellButton>}
          </LinkCard>
        </>
      );
    case "org":
      return (
        <>
          <OrganizationPanel t={t} />
          <LinkCard title={t("profile_org_assets")} body={t("profile_org_assets_desc")}>
            {props.onOpenTemplates && <ShellButton onClick={props.onOpenTemplates}>{t("profile_org_open_templates")}</ShellButton>}
            {props.onOpenCatalog && <ShellButton onClick={props.onOpenCatalog}>{t("profile_org_open_catalog")}</ShellButton>}
          </LinkCard>
        </>
      );
  }
}

function LinkCard({ title, body, children }: { title: string; body: string; children?: ReactNode }) {
  return (
    <Panel title={title}>
      <p className="pf-card__desc">{body}</p>
      {children && <div className="pf-card__actions">{children}</div>}
    </Panel>
  );
}

function AccountCard({ t, user, onUserUpdated }: ProfilePageProps & { t: Translator }) {
  const toast = useToast();
  const nameId = useId();
  const emailId = useId();
  const [name, setName] = useState(user.name);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => setName(user.name), [user.name]);

  const trimmed = name.trim();
  const canSave = !saving && trimmed !== "" && trimmed !== user.name;

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    setSaving(true);
    setFailure(null);
    const result = await updateDisplayName(trimmed);
    setSaving(false);
    if (result.error === NAME_EMPTY) setFailure(t("profile_name_empty"));
    else if (result.error || !result.user) setFailure(result.error || t("profile_save_failed"));
    else {
      onUserUpdated(result.user);
      setName(result.user.name);
      toast.success(t("profile_saved"));
    }
  };

  return (
    <Panel title={t("profile_acct")}>
      <form className="pf-form" onSubmit={(e) => void save(e)}>
        <Field label={t("profile_name")} htmlFor={nameId}>
          <ShellInput
            id={nameId}
            value={name}
            maxLength={NAME_MAX}
            placeholder={t("profile_name_ph")}
            onChange={(e) => {
              setName(e.target.value);
              setFailure(null);
            }}
          />
        </Field>
        <Field label={t("profile_email")} hint={t("profile_email_hint")} htmlFor={emailId}>
          <ShellInput id={emailId} value={user.email} readOnly disabled />
        </Field>
        {failure && (
          <p className="pf-form__error" role="alert">
            {failure}
          </p>
        )}
        <div className="pf-card__actions">
          <ShellButton type="submit" variant="primary" disabled={!canSave}>
            {saving ? t("profile_saving") : t("profile_save")}
          </ShellButton>
        </div>
      </form>
    </Panel>
  );
}

function AppearanceCard({ t, theme, setTheme, lang, setLang }: ProfilePageProps & { t: Translator }) {
  const languages = (Object.keys(LANGUAGE_NAMES) as Lang[]).map((value) => ({ value, label: LANGUAGE_NAMES[value] }));
  return (
    <Panel title={t("profile_appearance")}>
      <SettingRow label={t("profile_theme")} desc={t("profile_theme_desc")}>
        <ShellSegmented
          value={theme}
          onChange={setTheme}
          options={[
            { value: "light", label: t("profile_theme_light"), icon: "sun" },
            { value: "dark", label: t("profile_theme_dark"), icon: "moon" },
          ]}
        />
      </SettingRow>
      <SettingRow label={t("profile_lang")} desc={t("profile_lang_desc")}>
        <ShellSegmented value={lang} onChange={setLang} options={languages} />
      </SettingRow>
    </Panel>
  );
}

function SettingRow({ label, desc, children }: { label: ReactNode; desc: string; children: ReactNode }) {
  return (
    <div className="pf-row">
      <div>
        <div className="pf-row__label">{label}</div>
        <p className="pf-card__desc">{desc}</p>
      </div>
      {children}
    </div>
  );
}

// The switch stays disabled until mail sending exists; it shows the stored choice.
function NotificationsCard({ t }: { t: Translator }) {
  const [on, setOn] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void loadNotificationPrefs().then((prefs) => live && setOn(prefs.emailNotifications));
    return () => {
      live = false;
    };
  }, []);

  const change = async (next: boolean) => {
    const before = on;
    setOn(next);
    setFailure(null);
    const { ok, error } = await saveEmailNotifications(next);
    if (!ok) {
      setOn(before);
      setFailure(error || t("profile_save_failed"));
    }
  };

  return (
    <Panel title={t("profile_notif")}>
      <SettingRow
        label={
          <>
            {t("profile_email_notif")} <ShellBadge>{t("profile_email_notif_soon")}</ShellBadge>
          </>
        }
        desc={t("profile_email_notif_desc")}
      >
        <ShellToggle checked={on} onChange={(next) => void change(next)} disabled aria-label={t("profile_email_notif")} />
      </SettingRow>
      {failure && (
        <p className="pf-form__error" role="alert">
          {failure}
        </p>
      )}
    </Panel>
  );
}
