/** The drawing editor's page canvas as a PNG data address; none without one or when tainted. */
export function captureEditorCanvas(root: ParentNode = document): string | undefined {
  const canvas = root.querySelector<HTMLCanvasElement>("canvas[data-editor-canvas]");
  if (!canvas) return undefined;
  try {
    const url = canvas.toDataURL("image/png");
    return url.startsWith("data:image/png") ? url : undefined;
  } catch {
    // A canvas that drew another origin's pixels refuses to be read.
    return undefined;
  }
}

/** The captured image as a file, for saving through the downloads. */
export function screenshotBlob(url: string): Blob {
  const base64 = url.slice(url.indexOf(",") + 1);
  return new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/png" });
}
