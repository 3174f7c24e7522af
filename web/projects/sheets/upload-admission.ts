// Which picked or dropped files the upload dialog keeps.

export const UPLOAD_ACCEPT = "application/pdf,image/jpeg,image/png,image/webp,.ifc,.dxf";
const KEPT_TYPES = new Set(["application/pdf", "image/jpeg", "image/png", "image/webp"]);
const KEPT_ENDINGS = /\.(pdf|jpe?g|png|webp|ifc|dxf)$/i;

export function isDrawingFile(file: Pick<File, "name" | "type">): boolean {
  return KEPT_TYPES.has(file.type) || KEPT_ENDINGS.test(file.name);
}

/** The listed files plus the admissible new ones; a file with the same name and size is dropped. */
export function admitFiles<F extends Pick<File, "name" | "type" | "size">>(listed: readonly F[], incoming: readonly F[]): F[] {
  const next = [...listed];
  for (const file of incoming) {
    if (!isDrawingFile(file)) continue;
    if (next.some((f) => f.name === file.name && f.size === file.size)) continue;
    next.push(file);
  }
  return next;
}

export function sizeInKb(bytes: number): string {
  return `${Math.round(bytes / 1024)} KB`;
}

