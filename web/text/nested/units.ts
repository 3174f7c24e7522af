import { defineNamespace } from "./define";

// Unit labels shared by the takeoff list, its CSV and the measuring tools.
export const units = defineNamespace({ sqm: "㎡", pyeong: "평", m: "m", mm: "mm" }, { sqm: "m²", pyeong: "pyeong", m: "m", mm: "mm" });
