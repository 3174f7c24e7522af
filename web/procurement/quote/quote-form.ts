// The supplier's quote form: amounts per line, the total, and what is sent.
import { lineAmount, parsePrice } from "../rfq/quotes";
import type { QuoteGuestLine, QuoteGuestView, QuoteLineSent } from "../rfq/types";

/** Prices can be typed only on a quote link of a request that is out for quotes. */
export const canQuote = (view: QuoteGuestView) => view.token_scope === "quote" && view.rfq.status === "sent";

export type PriceTexts = Readonly<Record<string, string>>;

/** Each line's amount (null while its price is blank or not a number) and the total over the valid ones. */
export function quoteAmounts(lines: readonly QuoteGuestLine[], prices: PriceTexts): { amounts: Map<string, number | null>; total: number | null } {
  const amounts = new Map<string, number | null>();
  let total: number | null = null;
  for (const line of lines) {
    const price = parsePrice(prices[line.id] ?? "");
    const amount = price === null ? null : lineAmount(price, line.qty);
    amounts.set(line.id, amount);
    if (amount !== null) total = (total ?? 0) + amount;
  }
  return { amounts, total };
}

/** The lines with a non-blank, valid price. */
export function quoteLinesToSend(lines: readonly QuoteGuestLine[], prices: PriceTexts): QuoteLineSent[] {
  return lines.flatMap((line) => {
    const price = parsePrice(prices[line.id] ?? "");
    return price === null ? [] : [{ rfq_line_id: line.id, unit_price: price, qty: line.qty }];
  });
}
