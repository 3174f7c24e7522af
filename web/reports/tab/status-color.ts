// A report status's badge colour: published success, in review info, draft neutral.
import type { ReportStatus } from "../service";

export const STATUS_COLOR: Readonly<Record<ReportStatus, string | undefined>> = {
  published: "var(--success-fg, #067647)",
  in_review: "var(--info-fg, #175cd3)",
  draft: undefined,
};
