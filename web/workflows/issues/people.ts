// Who a user id is, as the issue screens show it.

/** A project member as the issue screens list them; without a status the member is active. */
export interface IssueMember {
  readonly id: string;
  readonly name: string;
  readonly status?: string;
  /** Offered and shown with mentions when known. */
  readonly email?: string | null;
}

export const activeMembers = <M extends IssueMember>(members: readonly M[]): M[] =>
  members.filter((member) => member.status === undefined || member.status === "active");

export interface PeopleBook {
  readonly members: readonly { readonly id: string; readonly name: string }[];
  readonly meId?: string | null;
  /** Shown for the signed-in user; the member's name when absent. */
  readonly meLabel?: string;
  /** Shown for a row written through a guest link, which has no author. */
  readonly externalLabel: string;
}

export function personName(id: string | null | undefined, book: PeopleBook): string {
  if (!id) return book.externalLabel;
  if (book.meLabel && id === book.meId) return book.meLabel;
  return book.members.find((member) => member.id === id)?.name || id.slice(0, 8);
}
