// Families of the report-studio flat dictionary (the `tpl_` and `fm_` keys), one line each.
export { default as tpl } from "./templates/tpl.json";
export { default as fm } from "./templates/fm.json";
