import { useState } from "react";
import { flushSync } from "react-dom";
import type { Translator } from "../../../text/translator";
import { Icon, type IconName } from "../icon";
import { useEscape } from "../overlay/dismiss";
import { Avatar } from "./Avatar";
import "./app-bar.css";

export interface AccountUser {
  id: string;
  name: string;
  email?: string;
}

export interface AccountCallbacks {
  onSignOut: () => void;
  onProfile?: () => void;
  onTemplates?: () => void;
  onCatalog?: () => void;
  onHomepage?: () => void;
  onDownload?: () => void;
  onHelp?: () => void;
}

export interface AccountMenuProps extends AccountCallbacks {
  t: Translator;
  user: AccountUser;
}

export function AccountMenu({ t, user, onSignOut, ...optional }: AccountMenuProps) {
  const [open, setOpen] = useState(false);
  const items: Array<[string, IconName, (() => void) | undefined]> = [
    ["profile_nav", "settings", optional.onProfile],
    ["tpl_nav", "folder", optional.onTemplates],
    ["cat_manage_nav", "layers", optional.onCatalog],
    ["homepage_nav", "eye", optional.onHomepage],
    ["download_nav", "monitor", optional.onDownload],
    ["help_nav", "info", optional.onHelp],
    ["signout", "undo", onSignOut],
  ];
  useEscape(() => setOpen(false), open);
  const choose = (action: () => void) => {
    flushSync(() => setOpen(false));
    action();
  };
  return (
    <div className="sh-acct">
      <button
        type="button"
        className="sh-acct__trigger"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={t("account")}
        onClick={() => setOpen(!open)}
      >
        <Avatar user={user} size={30} />
        <Icon name="chevDown" size={14} />
      </button>
      {open && (
        <>
          <div className="sh-acct__scrim" onClick={() => setOpen(false)} />
          <div className="sh-acct__menu" role="menu">
            <div className="sh-acct__who">
              <Avatar user={user} size={38} />
              <div className="sh-acct__id">
                <strong>{user.name}</strong>
                {user.email && <span>{user.email}</span>}
              </div>
            </div>
            <hr className="dv-divider" />
            {items.map(([key, icon, action]) =>
              action ? (
                <button key={key} type="button" role="menuitem" className="sh-acct__item" onClick={() => choose(action)}>
                  <Icon name={icon} size={16} />
                  {t(key)}
                </button>
              ) : null,
            )}
          </div>
        </>
      )}
    </div>
  );
}
