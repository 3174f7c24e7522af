import { lazy, Suspense, useMemo, type ComponentType, type ReactNode } from "react";
import { LangContext } from "../../text/lang";
import { ConfirmProvider } from "../feedback/confirm";
import { ToastProvider } from "../feedback/toast";
import { usePrefs } from "../prefs/use-prefs";
import { BrandMark } from "../ui/shell/BrandMark";
import type { ShellChoice } from "./choose-shell";
import type { ShellModules } from "./shells";

type LazyLoader = () => Promise<{ default: ComponentType }>;

const lazyCache = new Map<LazyLoader, ComponentType>();
function lazyOnce(load: LazyLoader): ComponentType {
  let component = lazyCache.get(load);
  if (!component) {
    component = lazy(load);
    lazyCache.set(load, component);
  }
  return component;
}

/** The entry document's splash, kept while the shell's own code arrives. */
function StartSplash() {
  return (
    <div className="sh-loading" aria-busy="true">
      <BrandMark size={56} pulse />
    </div>
  );
}

function Lazy({ load, fallback = null }: { load: LazyLoader | undefined; fallback?: ReactNode }) {
  if (!load) return null;
  const Component = lazyOnce(load);
  return (
    <Suspense fallback={fallback}>
      <Component />
    </Suspense>
  );
}

/** Mirrors the preferences onto the root element and hands the language down. */
function PreferencesRoot({ children }: { children: ReactNode }) {
  const { lang, setLang } = usePrefs();
  const value = useMemo(() => ({ lang, setLang }), [lang, setLang]);
  return <LangContext.Provider value={value}>{children}</LangContext.Provider>;
}

export interface RootProps {
  shell: ShellChoice;
  withDesktopChrome: boolean;
  modules: ShellModules;
}

export function Root({ shell, withDesktopChrome, modules }: RootProps) {
  return (
    <PreferencesRoot>
      <ToastProvider>
        <ConfirmProvider>
          <Lazy load={modules[shell]} fallback={<StartSplash />} />
          {withDesktopChrome && <Lazy load={modules.desktopChrome} />}
        </ConfirmProvider>
      </ToastProvider>
    </PreferencesRoot>
  );
}
