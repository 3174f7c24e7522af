// Drawing-set texts that carry no dictionary key of their own; Korean as the product has
// always shown them, with their English counterparts.
import { englishCount, formatCount, type Lang } from "../../text/language";
import type { Translator } from "../../text/translator";
import { UNSORTED_SET } from "../service/types";

const KO = {
  empty: "도면이 없습니다",
  emptyFormats: "PDF, JPG, PNG, WEBP, IFC (3D), DXF 도면을 올릴 수 있습니다.",
  emptyReadOnly: "아직 올라온 도면이 없습니다.",
  selectAll: "전체선택",
  selected: (n: number) => `${n}개 선택`,
  deleteSelected: "선택 삭제",
  clear: "선택 해제",
  deleteAsk: (n: number) => `선택한 도면 ${n}개를 삭제할까요? 되돌릴 수 없습니다.`,
  lockedCount: (n: number) => `도면 ${n}개는 삭제하지 못했습니다 (잠겨 있음 — 먼저 잠금을 해제하세요).`,
  blockedCount: (n: number) => `도면 ${n}개는 연결된 이슈·정보요청·제출물이 있어 삭제하지 못했습니다.`,
  uploadMode: "업로드 방식",
  checking: "확인 중…",
  loading: "불러오는 중…",
  noVersions: "버전이 없습니다.",
  currentVersion: "현재 버전",
  markupCount: (n: number) => `마크업 ${formatCount(n)}개`,
  compareWithCurrent: "현재 버전과 비교",
  scaleUnset: "미설정",
  scaleMore: " 외",
  offline: "오프라인",
  saveFailed: "저장에 실패했습니다",
  mergeSelected: (n: number) => `${n}개 도면 선택됨`,
  remove: "빼기",
  newVersionSet: "새 발행본",
  none: "없음",
};

const EN: typeof KO = {
  empty: "No drawings",
  emptyFormats: "Upload PDF, JPG, PNG, WEBP, IFC (3D) or DXF drawings.",
  emptyReadOnly: "No drawings have been uploaded yet.",
  selectAll: "Select all",
  selected: (n) => `${n} selected`,
  deleteSelected: "Delete selected",
  clear: "Clear selection",
  deleteAsk: (n) => `Delete ${n} selected drawing${n === 1 ? "" : "s"}? This cannot be undone.`,
  lockedCount: (n) => `${n} drawing${n === 1 ? "" : "s"} could not be deleted (locked — unlock first).`,
  blockedCount: (n) => `${n} drawing${n === 1 ? "" : "s"} could not be deleted: linked issues, RFIs or submittals.`,
  uploadMode: "Upload as",
  checking: "Checking…",
  loading: "Loading…",
  noVersions: "No versions.",
  currentVersion: "Current version",
  markupCount: (n) => englishCount(n, "markup"),
  compareWithCurrent: "Compare with current",
  scaleUnset: "Not set",
  scaleMore: " +",
  offline: "Offline",
  saveFailed: "Saving failed",
  mergeSelected: (n) => `${n} drawing${n === 1 ? "" : "s"} selected`,
  remove: "Remove",
  newVersionSet: "New issue set",
  none: "None",
};

export type SheetTexts = typeof KO;

export function sheetTexts(lang: Lang): SheetTexts {
  return lang === "en" ? EN : KO;
}

/** A drawing set's name as shown: the stored default set reads in the user's language. */
export function setLabel(set: string, t: Translator): string {
  return set === UNSORTED_SET ? t("d_uncategorized") : set;
}
