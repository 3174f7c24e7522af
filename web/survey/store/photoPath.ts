// Names of uploaded survey photos: "<project>/survey_<area slug>__<number slug>-<seq>__<id>.<ext>".
// The photo's own id ends the name, so a retry after a lost answer hits the same object.

const SEED_SLUGS: Record<string, string> = {
  "지하 1층 수직부재": "b1-vert",
  "지상 1층 수직부재": "1f-vert",
  "지붕층 바닥 수평부재": "roof-horiz",
  "지상 1층 바닥 수평부재": "1f-horiz",
};

/** 14 characters: two 32-bit accumulators in base 36, 7 characters each. */
export function textHash(text: string): string {
  let a = 0;
  let b = -1640531527;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    a = (Math.imul(a, 31) + c) | 0;
    b = (Math.imul(b ^ c, 2246822507 | 0) + (i + 1)) | 0;
  }
  const part = (n: number) => (n >>> 0).toString(36).padStart(7, "0");
  return part(a) + part(b);
}

export function areaSlug(area: string): string {
  const seed = SEED_SLUGS[area];
  if (seed) return seed;
  const slug = area
    .replace(/[/\\]/g, "-")
    .replace(/\s+/g, "")
    .replace(/[^\p{L}\p{N}._-]/gu, "-")
    .replace(/-+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 20);
  return slug ? `${slug}-${textHash(area)}` : `z-${textHash(area)}`;
}

export function numberSlug(no: string): string {
  if (/^[\p{L}\p{N}-]{1,24}$/u.test(no)) return no;
  const kept = [...no].filter((ch) => /[\p{L}\p{N}-]/u.test(ch)).slice(0, 12).join("");
  return `${kept}_${textHash(no)}`;
}

export function photoExtension(type: string, fileName: string, downscaled: boolean): string {
  if (downscaled) return "jpg";
  const subtype = /^[a-z]+\/([a-z0-9.-]+)/i.exec(type)?.[1]?.toLowerCase();
  if (subtype) return subtype === "jpeg" ? "jpg" : subtype;
  const ext = /\.([A-Za-z0-9]+)$/.exec(fileName)?.[1]?.toLowerCase();
  return ext || "jpg";
}

export function surveyPhotoPath(projectId: string, area: string, no: string, seq: number, photoId: string, ext: string): string {
  return `${projectId}/survey_${areaSlug(area)}__${numberSlug(no)}-${seq}__${photoId}.${ext}`;
}

/** The photo id an uploaded path ends with, or null for other paths. */
export const uploadedPhotoId = (path: string): string | null => /__([0-9a-f-]{36})\.[a-z0-9]+$/i.exec(path)?.[1] ?? null;
