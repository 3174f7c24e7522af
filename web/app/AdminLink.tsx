// The app bar's way into the operators' console. The console checks the flag again and every
// operator procedure checks on the server; this only spares other users a page they cannot use.
import { Icon } from "../core/ui/icon";
import { ROUTE_PAGES } from "../core/router/route-pages";
import type { Translator } from "../text/translator";

export interface AdminLinkProps {
  t: Translator;
  isAppAdmin: boolean;
  /** The console is the page shown. */
  on: boolean;
  onOpen: () => void;
}

export function AdminLink({ t, isAppAdmin, on, onOpen }: AdminLinkProps) {
  // Without a registered console the route would fall back to the dashboard: no dead end.
  if (!isAppAdmin || !ROUTE_PAGES.admin) return null;
  return (
    <button
      type="button"
      className={on ? "sh-admin-link sh-admin-link--on" : "sh-admin-link"}
      title={t("admin_title")}
      aria-current={on ? "page" : undefined}
      onClick={onOpen}
    >
      <Icon name="settings" size={16} />
      {t("admin_nav")}
    </button>
  );
}
