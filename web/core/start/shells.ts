// The shells and start-up modules the application hands to start-up, each loaded on
// first use. A missing entry renders nothing (or, for the self-test, runs nothing).
import type { ComponentType } from "react";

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
