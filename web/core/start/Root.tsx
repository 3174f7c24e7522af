import { lazy, Suspense, useMemo, type ComponentType, type ReactNode } from "react";
import { LangContext } from "../../text/lang";
import { ConfirmProvider } from "../feedback/confirm";
import { ToastProvider } from "../feedback/toast";
import { usePrefs } from "../prefs/use-prefs";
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

function Lazy({ load }: { load: LazyLoader | undefined }) {
  if (!load) return null;
  const Component = lazyOnce(load);
  return (
    <Suspense fallback={null}>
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
          <Lazy load={modules[shell]} />
          {withDesktopChrome && <Lazy load={modules.desktopChrome} />}
        </ConfirmProvider>
      </ToastProvider>
    </PreferencesRoot>
  );
}
