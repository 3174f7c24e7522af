// The reports tab's entry in the project page's registry.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { ReportTab } from "./ReportTab";

export const reportTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_report",
  icon: "calc",
  render: (ctx) => createElement(ReportTab, ctx),
};
