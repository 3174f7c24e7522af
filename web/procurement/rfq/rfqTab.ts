// The RFQ tab's entry in the project page's registry.
import { createElement } from "react";
import type { ProjectTabDescriptor } from "../../projects/page/tab-registry";
import { RfqPanel } from "./RfqPanel";

export const rfqTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_rfq",
  icon: "tag",
  render: (ctx) => createElement(RfqPanel, ctx),
};
