import { concatTransformationMatrix, popGraphicsState, pushGraphicsState, type PDFPage } from "pdf-lib";

/** Page rotation as a multiple of 90 in 0…270. */
export function normaliseRotation(angle: number): 0 | 90 | 180 | 270 {
  const quarter = Math.round((Number.isFinite(angle) ? angle : 0) / 90);
  return ((((quarter % 4) + 4) % 4) * 90) as 0 | 90 | 180 | 270;
}

/** The page as it is displayed: the visible box, turned by the page's rotation. */
export interface PageFrame {
  page: PDFPage;
  width: number;
  height: number;
}

/**
 * Runs `draw` in the displayed page's own coordinates: origin at its bottom-left
 * corner, y up, whatever the page's rotation and wherever its box starts.
 */
export function drawInDisplaySpace(page: PDFPage, draw: (frame: PageFrame) => void): void {
  const box = page.getCropBox();
  const rotation = normaliseRotation(page.getRotation().angle);
  const turned = rotation === 90 || rotation === 270;
  const width = turned ? box.height : box.width;
  const height = turned ? box.width : box.height;
  const { x, y, width: w, height: h } = box;
  const matrix: Record<typeof rotation, [number, number, number, number, number, number]> = {
    0: [1, 0, 0, 1, x, y],
    90: [0, 1, -1, 0, x + w, y],
    180: [-1, 0, 0, -1, x + w, y + h],
    270: [0, -1, 1, 0, x, y + h],
  };
  page.pushOperators(pushGraphicsState(), concatTransformationMatrix(...matrix[rotation]));
  draw({ page, width, height });
  page.pushOperators(popGraphicsState());
}
