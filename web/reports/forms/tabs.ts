// The site-form tabs' entries in the project page's registry.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { DailyLogTab } from "./DailyLogTab";
import { InspectionTab } from "./InspectionTab";

export const dailylogTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_dailylog",
  icon: "history",
  render: (ctx) => createElement(DailyLogTab, ctx),
};

export const inspectionTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_inspection",
  icon: "search",
  render: (ctx) => createElement(InspectionTab, ctx),
};
