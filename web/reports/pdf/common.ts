// The input every builder takes besides its own data.
import type { ReportFontOptions } from "./font";

export interface ReportCommon extends ReportFontOptions {
  /** YYYY-MM-DD printed as the generation date; today's local date when absent. */
  generatedDate?: string;
}

/** "label value", with "—" for a blank value. */
export const labelled = (label: string, value: string | null | undefined): string =>
  `${label} ${value && value.trim() !== "" ? value : "—"}`;
