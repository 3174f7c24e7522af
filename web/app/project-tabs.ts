// The project-page tabs, from the projects area and the features that add theirs.
import { createElement } from "react";
import { annotationsTab } from "../editor/chrome/annotations/annotationsTab";
import { DocumentsTab } from "../projects/documents/DocumentsTab";
import { MembersTab } from "../projects/members/MembersTab";
import { OverviewTab } from "../projects/overview/OverviewTab";
import { registerProjectTab } from "../projects/page/tab-registry";
import { SettingsTab } from "../projects/settings/SettingsTab";
import { SheetsTab } from "../projects/sheets/SheetsTab";
import { issuesTab } from "../workflows/issues/issuesTab";
import { rfiTab } from "../workflows/rfis/rfiTab";
import { changeOrderTab } from "../workflows/changeOrders/changeOrderTab";
import { submittalTab } from "../workflows/submittals/submittalTab";
import { rfqTab } from "../procurement/rfq/rfqTab";
import { dailylogTab, inspectionTab } from "../reports/forms/tabs";
import { FieldSurveyTab } from "../survey/screens/FieldSurveyTab";
import { meetingTab } from "../communication/meetings/meetingTab";
import { reportTab } from "../reports/tab/reportTab";

registerProjectTab("overview", { labelKey: "pj_tab_overview", icon: "grid", render: (ctx) => createElement(OverviewTab, ctx) });
registerProjectTab("sheets", {
  labelKey: "pj_tab_sheets",
  icon: "layers",
  count: (project) => project.sheets.length,
  render: (ctx) => createElement(SheetsTab, ctx),
});
registerProjectTab("documents", { labelKey: "pj_tab_documents", icon: "folder", render: (ctx) => createElement(DocumentsTab, ctx) });
registerProjectTab("members", { labelKey: "pj_tab_members", icon: "user", render: (ctx) => createElement(MembersTab, ctx) });
registerProjectTab("settings", { labelKey: "pj_tab_settings", icon: "settings", render: (ctx) => createElement(SettingsTab, ctx) });
registerProjectTab("issues", issuesTab);
registerProjectTab("rfi", rfiTab);
registerProjectTab("submittal", submittalTab);
registerProjectTab("changeOrders", changeOrderTab);
registerProjectTab("rfq", rfqTab);
registerProjectTab("annotations", annotationsTab);
registerProjectTab("fieldSurvey", {
  labelKey: "pj_tab_fieldSurvey",
  icon: "layers",
  feature: "field_survey",
  render: (ctx) => createElement(FieldSurveyTab, ctx),
});
registerProjectTab("dailylog", dailylogTab);
registerProjectTab("inspection", inspectionTab);
registerProjectTab("meeting", meetingTab);
registerProjectTab("report", reportTab);
