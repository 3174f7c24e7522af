// The shells and start-up modules of the application, each loaded on first use.
import type { ShellModules } from "../core/start/shells";
import { IFC_VIEWER_MODULE } from "../viewer3d/viewer-slot";
import { EDITOR_MODULE } from "../editor/contract";

export const SHELL_MODULES: ShellModules = {
  desktopChrome: () => import("../core/desktop-chrome/DesktopChrome"),
  localEditor: () => import("../editor/local/LocalEditor"),
  mobileApp: () => import("./mobile/MobileApp"),
  appRouter: () => import("./AppRouter"),
  offlineSpike: () => import("./offline-spike"),
};

EDITOR_MODULE.load = () => import("../editor/module");
IFC_VIEWER_MODULE.load = () => import("../viewer3d/IfcViewer");
