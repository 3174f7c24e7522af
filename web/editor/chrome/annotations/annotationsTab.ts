// The project page's annotations tab.
import { createElement } from "react";
import { listProjectMarkupRows } from "../../../markups/service";
import type { ProjectTabDescriptor } from "../../../projects/page/tab-registry";
import { ProjectAnnotationsList } from "./ProjectAnnotationsList";

export const annotationsTab: ProjectTabDescriptor = {
  labelKey: "pj_tab_annotations",
  icon: "highlight",
  render: (ctx) =>
    createElement(ProjectAnnotationsList, {
      project: ctx.project,
      lang: ctx.lang,
      onOpenSheet: (sheet, options) => ctx.onOpenSheet(sheet, options),
      loadRows: listProjectMarkupRows,
    }),
};
