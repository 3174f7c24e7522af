// The shells and start-up modules of the application, each loaded on first use.
import type { ShellModules } from "../core/start/shells";
import { IFC_VIEWER_MODULE } from "../viewer3d/viewer-slot";
import { EDITOR_MODULE } from "../editor/contract";
import { withFeatureTexts } from "./feature-texts";

export const SHELL_MODULES: ShellModules = {
  desktopChrome: () => import("../core/desktop-chrome/DesktopChrome"),
  localEditor: withFeatureTexts(() => import("../editor/local/LocalEditor")),
  mobileApp: withFeatureTexts(() => import("./mobile/MobileApp")),
  appRouter: () => import("./AppRouter"),
  offlineSpike: () => import("./offline-spike"),
};

EDITOR_MODULE.load = withFeatureTexts(() => import("../editor/module"));
IFC_VIEWER_MODULE.load = withFeatureTexts(() => import("../viewer3d/IfcViewer"));
