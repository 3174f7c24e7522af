import { defineNamespace } from "./define";

export const shell = defineNamespace({ loading: "도면 불러오는 중…" }, { loading: "Loading drawing…" });
