// A form's picture series: a one-row caption table beside or above one picture, repeated,
// each caption taking a row's first value and each picture that row's photo.
import type { SectionTable } from "../sections/types";
import { copyOf, insertAfter, pictures, remove } from "./dom";
import { blockOf, blockTable, topBlocks } from "./profile";
import { cellsOf, markPictures, rowsOf, type TableFill } from "./table";
import type { PartContext, PreparedItem } from "./types";
import { paragraphText, writeCell } from "./write";

/** The top-level blocks of one caption table and its picture, in document order. */
type SeriesBlock = Element[];

const isPictureParagraph = (block: Element | undefined): block is Element => !!block && !blockTable(block) && pictures(block).length === 1 && !paragraphText(block);

/** The series block of a table's block: the picture in the same block, or in the paragraph right above. */
function seriesBlock(blocks: readonly Element[], at: number): SeriesBlock | null {
  const block = blocks[at]!;
  const table = blockTable(block);
  if (!table || rowsOf(table).length !== 1 || pictures(table).length > 0) return null;
  const beside = pictures(block).length;
  if (beside === 1) return [block];
  if (beside === 0 && isPictureParagraph(blocks[at - 1])) return [blocks[at - 1]!, block];
  return null;
}

/** Consecutive series blocks from the target's on; blank paragraphs between them are passed. */
function seriesFrom(blocks: readonly Element[], start: number): SeriesBlock[] {
  const series: SeriesBlock[] = [];
  for (let at = start; at < blocks.length; at++) {
    const block = seriesBlock(blocks, at);
    if (block) series.push(block);
    else if (blockTable(blocks[at]!) || (paragraphText(blocks[at]!) && !isPictureParagraph(blocks[at]))) break;
  }
  return series;
}

const tableOf = (block: SeriesBlock): Element => blockTable(block.at(-1)!)!;

/** Fills the rows into the series starting at the target table, or reports that there is none. */
export function fillPictureSeries(ctx: PartContext, item: PreparedItem, data: SectionTable, target: Element): TableFill {
  const blocks = topBlocks(ctx.root, ctx.format);
  const targetBlock = blockOf(target, blocks);
  const start = targetBlock ? blocks.indexOf(targetBlock) : -1;
  const first = start >= 0 ? seriesBlock(blocks, start) : null;
  if (!first || data.rows.length === 0) return { filled: false };
  const series = seriesFrom(blocks, start);
  const model = series.at(-1)!.map((b) => copyOf(b));
  while (series.length < data.rows.length) {
    const copy = model.map((b) => copyOf(b));
    let after = series.at(-1)!.at(-1)!;
    for (const b of copy) {
      insertAfter(b, after);
      after = b;
    }
    series.push(copy);
  }
  for (const surplus of series.splice(data.rows.length)) surplus.forEach(remove);
  series.forEach((block, i) => {
    const cell = cellsOf(rowsOf(tableOf(block))[0]!)[0];
    if (cell) writeCell(cell, data.rows[i]![0] ?? "", ctx.format, ctx.runDonor);
    for (const b of block) markPictures(b, item, i);
  });
  return { filled: true, table: tableOf(series[0]!) };
}
