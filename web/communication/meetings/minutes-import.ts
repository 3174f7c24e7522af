// Minutes loaded from a file. Plain text is read as it is; the other office formats need the
// document text extraction, which this build does not carry yet.
import { MINUTES_LIMIT } from "./rules";

export type MinutesImport =
  | { kind: "text"; text: string; truncated: boolean; title: string }
  | { kind: "unsupported" | "empty" };

const titleOf = (name: string) => name.replace(/\.[^.]+$/, "");

export async function importMinutes(file: File): Promise<MinutesImport> {
  if (!/\.txt$/i.test(file.name)) return { kind: "unsupported" };
  const text = (await file.text()).replace(/^\uFEFF/, "");
  if (!text.trim()) return { kind: "empty" };
  return { kind: "text", text: text.slice(0, MINUTES_LIMIT), truncated: text.length > MINUTES_LIMIT, title: titleOf(file.name) };
}
