// The shells and start-up modules that later parts of the application provide, each
// loaded on first use. A missing entry renders nothing (or, for the self-test, runs
// nothing) until its module exists.
import type { ComponentType } from "react";
import { EDITOR_MODULE } from "../../editor/contract";

type LazyComponent = () => Promise<{ default: ComponentType }>;

export interface ShellModules {
  /** Local-only mode's editor. */
  localEditor?: LazyComponent;
  /** The mobile shell (native mobile runtime or "?mobile"). */
  mobileApp?: LazyComponent;
  /** The signed-in product's router with its pages. */
  appRouter?: LazyComponent;
  /** The desktop chrome overlay (update badge, version banner). */
  desktopChrome?: LazyComponent;
  /** The desktop offline self-test. */
  offlineSpike?: () => Promise<{ runOfflineSpike(): unknown }>;
}

export const SHELL_MODULES: ShellModules = {
  desktopChrome: () => import("../desktop-chrome/DesktopChrome"),
  localEditor: () => import("../../editor/local/LocalEditor"),
  appRouter: () => import("../router/AppRouter"),
};

EDITOR_MODULE.load = () => import("../../editor/module");
