// Before a new version is published with its markups carried forward: how many would come
// along, and whether the new file's first page differs in size or rotation.
import { readFirstPageSize } from "../pdf/pages";
import { createMarkupSerializer, type PDFSerializer } from "../pdf/serializer";

export interface CarryForwardCheck {
  count: number;
  flag?: "rotation-mismatch" | "size-mismatch";
  readFail?: true;
}

export interface CarryForwardInput {
  countPublished: () => Promise<number>;
  readPdfPair?: () => Promise<{ prev: Uint8Array; next: Uint8Array }>;
  serializer?: PDFSerializer;
}

const SIZE_TOLERANCE = 0.000001;

export async function carryForwardCheck(input: CarryForwardInput): Promise<CarryForwardCheck> {
  try {
    const count = await input.countPublished();
    if (!input.readPdfPair) return { count };
    const { prev, next } = await input.readPdfPair();
    // Proves the previous file is readable; its embedded markups are not needed here.
    await (input.serializer ?? createMarkupSerializer()).deserializeStrict(prev.slice());
    const [before, after] = await Promise.all([readFirstPageSize(prev), readFirstPageSize(next)]);
    if (count === 0) return { count };
    if (before.rotation !== after.rotation) return { count, flag: "rotation-mismatch" };
    if (Math.abs(before.width - after.width) > SIZE_TOLERANCE || Math.abs(before.height - after.height) > SIZE_TOLERANCE) {
      return { count, flag: "size-mismatch" };
    }
    return { count };
  } catch {
    return { count: -1, readFail: true };
  }
}
