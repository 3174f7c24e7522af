import { defineNamespace } from "../../../text/nested/define";

export const version = defineNamespace(
  {
    readonlyBadge: "과거 버전 · 읽기 전용",
    readonlyBadgeOffline: "오프라인 · 읽기 전용",
    readonlyBadgeShare: "공유 보기 · 읽기 전용",
  },
  {
    readonlyBadge: "Past version · Read-only",
    readonlyBadgeOffline: "Offline · Read-only",
    readonlyBadgeShare: "Shared view · Read-only",
  },
);
