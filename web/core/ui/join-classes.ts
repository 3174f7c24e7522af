/** The truthy class-name parts joined by single spaces. */
export function joinClasses(...parts: Array<string | false | null | undefined | 0>): string {
  return parts.filter(Boolean).join(" ");
}
