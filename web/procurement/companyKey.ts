// Two supplier names are one company when their keys are equal; the database's
// company_key() computes the same key (company-key.cases.json holds the cases of both).
const COMPANY_FORM = /\((?:주|株)\)|㈜|주식회사|유한회사/gu;

export function companyKey(name: string | null | undefined): string {
  return (name ?? "").replace(COMPANY_FORM, "").replace(/\s+/gu, "").toLowerCase();
}
