// Pages that other areas of the application provide, each registered by its own module.
// Until a page is registered its path still parses, the dashboard shows in its place and
// the app bar offers no entry for it.
import type { ComponentType } from "react";
import type { Lang } from "../../text/language";
import type { SessionUser } from "../identity/session-user";
import type { ProfileSection, ProjectTab } from "./paths";

export interface SignedInPageProps {
  lang: Lang;
  /** The user's projects, for pages that act on one of them. */
  projects?: readonly { id: string; name: string }[];
  onOpenProject: (projectId: string, tab?: ProjectTab) => void;
  /** The signed-in user is one of the service's operators (the console reads it). */
  isAppAdmin: boolean;
}

export interface ProfilePageProps extends Omit<SignedInPageProps, "isAppAdmin"> {
  section: ProfileSection;
  setSection: (section: ProfileSection) => void;
  setLang: (lang: Lang) => void;
  theme: "light" | "dark";
  setTheme: (theme: "light" | "dark") => void;
  user: SessionUser;
  onUserUpdated: (user: SessionUser) => void;
  /** Each present only once its page is registered. */
  onOpenAgents?: () => void;
  onOpenTemplates?: () => void;
  onOpenCatalog?: () => void;
}

export interface TokenPageProps {
  token: string;
  lang: Lang;
  setLang: (lang: Lang) => void;
  theme: "light" | "dark";
  setTheme: (theme: "light" | "dark") => void;
  pin?: { page: number; x: number; y: number } | null;
  /** The shared-sheet page's sign-in: it leaves the page for the sign-in screen. */
  onSignIn?: () => void;
}

export interface RoutePages {
  inbox?: ComponentType<SignedInPageProps>;
  agents?: ComponentType<SignedInPageProps>;
  catalog?: ComponentType<SignedInPageProps>;
  templates?: ComponentType<SignedInPageProps>;
  admin?: ComponentType<SignedInPageProps>;
  profile?: ComponentType<ProfilePageProps>;
  external?: ComponentType<TokenPageProps>;
  share?: ComponentType<TokenPageProps>;
  quote?: ComponentType<TokenPageProps>;
}

export const ROUTE_PAGES: RoutePages = {};
