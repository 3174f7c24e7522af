// Which column of a photo table shows the photos: the last column left blank in every row that
// has a photo (the album's "사진" column, before its location; the issue album's last).
export function photoColumnOf(head: readonly string[], rows: readonly (readonly string[])[], hasPhoto: (row: number) => boolean): number {
  for (let column = head.length - 1; column >= 0; column--) {
    if (rows.every((cells, r) => !hasPhoto(r) || (cells[column] ?? "").trim() === "")) return column;
  }
  return head.length - 1;
}
