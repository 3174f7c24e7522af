// The RFI tab's entry in the project page's registry, and the RFI reader the issue screens
// (search, status report, work list) use.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { registerRecordSource } from "../record-sources";
import { RfiTab } from "./RfiTab";
import { listRfis, listRfisForProjects } from "./service";

export const rfiTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_rfi",
  icon: "send",
  render: (ctx) => createElement(RfiTab, ctx),
};

registerRecordSource("rfi", {
  listForProject: listRfis,
  listBallInCourt: (client, projectIds, userId) => listRfisForProjects(client, projectIds, { ball: userId }),
});
