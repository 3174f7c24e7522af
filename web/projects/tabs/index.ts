// The project-page tabs of the projects area.
import { createElement } from "react";
import { registerProjectTab } from "../page/tab-registry";
import { SheetsTab } from "../sheets/SheetsTab";

registerProjectTab("sheets", {
  labelKey: "pj_tab_sheets",
  icon: "layers",
  count: (project) => project.sheets.length,
  render: (ctx) => createElement(SheetsTab, ctx),
});
