// The meetings tab's entry in the project page's registry.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { MeetingsTab } from "./MeetingsTab";

export const meetingTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_meeting",
  icon: "users",
  render: (ctx) => createElement(MeetingsTab, ctx),
};
