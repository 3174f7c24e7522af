/** One Korean collation for every list of subjects, labels and layers in the takeoff views. */
export const KOREAN_COLLATOR = new Intl.Collator("ko", { numeric: true, sensitivity: "base" });
