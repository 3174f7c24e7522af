import { defineNamespace } from "./define";

export const app = defineNamespace(
  { name: "노르베인", tagline: "건설 도면 · 마크업 · 물량 산출" },
  { name: "Norvane", tagline: "Construction drawings · markups · takeoff" },
);
