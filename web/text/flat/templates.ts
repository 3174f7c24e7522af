// Families of the report-studio flat dictionary (the `tpl_` and `fm_` keys), one line each.
export {};
