// Families of the core flat dictionary, one line each; a family is a JSON file
// {"ko": {...}, "en": {...}} of keys with its area prefix.
export { default as lm } from "./core/lm.json";
export { default as stale } from "./core/stale.json";
export { default as err } from "./core/err.json";
export { default as apiErr } from "./core/apiErr.json";
export { default as brand } from "./core/brand.json";
export { default as dlg } from "./core/dlg.json";
export { default as l } from "./core/l.json";
export { default as au } from "./core/au.json";
export { default as a } from "./core/a.json";
export { default as org } from "./core/org.json";
export { default as theme } from "./core/theme.json";
export { default as profile } from "./core/profile.json";
export { default as help } from "./core/help.json";
export { default as homepage } from "./core/homepage.json";
export { default as download } from "./core/download.json";
export { default as signout } from "./core/signout.json";
export { default as account } from "./core/account.json";
export { default as role } from "./core/role.json";
export { default as invite } from "./core/invite.json";
export { default as sh } from "./core/sh.json";
export { default as d } from "./core/d.json";
export { default as pc } from "./core/pc.json";
export { default as pj } from "./core/pj.json";
export { default as m } from "./core/m.json";
export { default as st } from "./core/st.json";
