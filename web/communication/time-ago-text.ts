// Texts of relative times in comment threads and activity lists, read as TIME_AGO_STRINGS[lang].
export const TIME_AGO_STRINGS = {
  ko: { now: "방금 전", minutes: (n: number) => `${n}분 전`, hours: (n: number) => `${n}시간 전`, days: (n: number) => `${n}일 전` },
  en: { now: "just now", minutes: (n: number) => `${n}m ago`, hours: (n: number) => `${n}h ago`, days: (n: number) => `${n}d ago` },
} as const;
