// An address from the pipeline's records: a link only when it is http(s), else plain text.
import type { ReactNode } from "react";
import { safeHttpUrl } from "../core/links";

export function SafeLink({ href, children }: { href: string | null | undefined; children?: ReactNode }) {
  const url = safeHttpUrl(href);
  if (!url) return <span>{children ?? href ?? ""}</span>;
  return (
    <a href={url} target="_blank" rel="noopener noreferrer">
      {children ?? url}
    </a>
  );
}
