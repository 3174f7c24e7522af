// "Today" is the user's calendar day: a UTC date would be yesterday in Korea until 09:00.
const pad = (n: number, width: number) => String(n).padStart(width, "0");

/** The local calendar date as YYYY-MM-DD. */
export function formatLocalDate(time: Date | number = new Date()): string {
  const date = new Date(time);
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}
