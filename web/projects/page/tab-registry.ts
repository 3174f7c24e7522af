// The project page's tabs. Each area registers its own tab; a key without an entry is left
// out of the bar and of its group.
import type { ReactNode } from "react";
import type { ProjectFeature } from "../../core/features";
import type { ProjectTab } from "../../core/router/paths";
import type { ProjectView } from "../service";
import type { ProjectTabContext } from "./tab-context";

export interface ProjectTabDescriptor {
  labelKey: string;
  icon: string;
  count?: (project: ProjectView) => number;
  /** A project feature the tab needs; the tab is hidden while it is off. */
  feature?: ProjectFeature;
  render: (ctx: ProjectTabContext) => ReactNode;
}

export const PROJECT_TAB_DESCRIPTORS: Partial<Record<ProjectTab, ProjectTabDescriptor>> = {};

export function registerProjectTab(tab: ProjectTab, descriptor: ProjectTabDescriptor): void {
  PROJECT_TAB_DESCRIPTORS[tab] = descriptor;
}

/** The features that registered tabs need, asked of the backend once per project. */
export function visibleTab(tab: ProjectTab, features: Readonly<Record<string, boolean>>): ProjectTabDescriptor | null {
  const d = PROJECT_TAB_DESCRIPTORS[tab];
  if (!d || (d.feature && !features[d.feature])) return null;
  return d;
}
