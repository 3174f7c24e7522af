// The change-order tab's entry in the project page's registry (no preset link there).
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { ChangeOrderPanel } from "./ChangeOrderPanel";

export const changeOrderTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_changeorders",
  icon: "edit",
  render: (ctx) => createElement(ChangeOrderPanel, { project: ctx.project }),
};
