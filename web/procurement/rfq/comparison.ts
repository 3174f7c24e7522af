// The comparison table's cells: each supplier's unit price per line and total, lowest marked.
import { lowestOf } from "./quotes";
import type { Quote, QuoteLine, RfqLine, RfqSupplier } from "./types";

export interface ComparisonRow {
  line: RfqLine;
  prices: Map<string, number | null>;
  lowest: Set<string>;
}

export function compareQuotes(lines: readonly RfqLine[], suppliers: readonly RfqSupplier[], quotes: readonly Quote[], quoteLines: readonly QuoteLine[]) {
  const quoteOf = new Map(quotes.map((q) => [q.supplier_id, q]));
  const priceOf = new Map(quoteLines.map((l) => [`${l.quote_id}|${l.rfq_line_id}`, Number(l.unit_price)]));
  const rows: ComparisonRow[] = lines.map((line) => {
    const prices = new Map(suppliers.map((s) => {
      const quote = quoteOf.get(s.id);
      return [s.id, quote ? (priceOf.get(`${quote.id}|${line.id}`) ?? null) : null] as const;
    }));
    return { line, prices, lowest: lowestOf(prices) };
  });
  const totals = new Map(suppliers.map((s) => {
    const total = quoteOf.get(s.id)?.total_amount;
    return [s.id, total === null || total === undefined ? null : Number(total)] as const;
  }));
  const missingTotal = quotes.some((q) => q.total_amount === null);
  return { rows, totals, lowestTotal: lowestOf(totals), quoteOf, missingTotal };
}
