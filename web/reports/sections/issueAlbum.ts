// A repeat photo section's album from the project's issues: each issue photo a row, issues in
// number order and photos in the order they were taken.
import type { SupabaseClient } from "@supabase/supabase-js";
import { readAllPages } from "../../core/backend/pages";
import type { PhotoAlbum, SectionPhoto } from "./types";

export interface AlbumIssue {
  id: string;
  number: number;
  survey_kind: string | null;
  member: string | null;
  measurements: Record<string, unknown> | null;
}

export interface AlbumIssuePhoto {
  id: string;
  issue_id: string;
  storage_path: string;
  inline_path: string | null;
  phase: "before" | "after" | null;
  width: number | null;
  height: number | null;
  taken_at: string | null;
  created_at: string;
}

export interface IssueAlbumLabels {
  no: string;
  member: string;
  measure: string;
  photo: string;
  before: string;
  after: string;
}

export function buildIssuePhotoAlbum(issues: readonly AlbumIssue[], photos: readonly AlbumIssuePhoto[], labels: IssueAlbumLabels, binding?: string): PhotoAlbum {
  const kind = binding?.trim().toLowerCase();
  const wanted = [...issues].filter((i) => !kind || (i.survey_kind ?? "").trim().toLowerCase() === kind).sort((a, b) => a.number - b.number);
  const when = (p: AlbumIssuePhoto) => p.taken_at ?? p.created_at;
  const rows: string[][] = [];
  const shots: (SectionPhoto | null)[] = [];
  const evidence: string[] = [];
  for (const issue of wanted) {
    const measures = Object.entries(issue.measurements ?? {})
      .filter((e): e is [string, string] => typeof e[1] === "string" && e[1].trim() !== "")
      .map(([key, value]) => `${key} ${value.trim()}`)
      .join(", ");
    for (const photo of photos.filter((p) => p.issue_id === issue.id).sort((a, b) => (when(a) < when(b) ? -1 : when(a) > when(b) ? 1 : 0))) {
      const phase = photo.phase === "before" ? labels.before : photo.phase === "after" ? labels.after : "";
      rows.push([`#${issue.number}`, issue.member ?? "", [measures, phase].filter(Boolean).join(" · "), ""]);
      shots.push({ storagePath: photo.inline_path ?? photo.storage_path, width: photo.width, height: photo.height });
      evidence.push(`issue:${issue.id}`, `photo:${photo.id}`);
    }
  }
  return { head: [labels.no, labels.member, labels.measure, labels.photo], rows, photos: shots, evidence: [...new Set(evidence)] };
}

export async function loadIssueAlbumSources(client: SupabaseClient, projectId: string): Promise<{ issues: AlbumIssue[]; photos: AlbumIssuePhoto[] }> {
  const issues = await readAllPages<AlbumIssue>((from, to) =>
    client.from("issues").select("id, number, survey_kind, member, measurements").eq("project_id", projectId).order("number").range(from, to),
  );
  const photos = await readAllPages<AlbumIssuePhoto>((from, to) =>
    client.from("issue_photos").select("id, issue_id, storage_path, inline_path, phase, width, height, taken_at, created_at").eq("project_id", projectId).order("id").range(from, to),
  );
  return { issues, photos };
}
