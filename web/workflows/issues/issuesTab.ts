// The issues tab's entry in the project page's tab registry.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { IssuesTab } from "./IssuesTab";

export const issuesTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_issues",
  icon: "comment",
  render: (ctx) => createElement(IssuesTab, ctx),
};
