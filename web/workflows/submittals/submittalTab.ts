// The submittals tab's entry in the project page's registry, and the submittal reader the
// issue screens (search, status report, work list) use.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { registerRecordSource } from "../record-sources";
import { listSubmittals, listSubmittalsForProjects } from "./service";
import { SubmittalTab } from "./SubmittalTab";

export const submittalTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_submittal",
  icon: "check",
  render: (ctx) => createElement(SubmittalTab, ctx),
};

registerRecordSource("submittal", {
  listForProject: listSubmittals,
  listBallInCourt: (client, projectIds, userId) => listSubmittalsForProjects(client, projectIds, { ball: userId }),
});
