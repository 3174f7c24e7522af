// Backend answers of the communication services: rows, or the backend's own message.
export function rowsOrThrow<T>(answer: { data: unknown; error: { message: string } | null }): T {
  if (answer.error) throw new Error(answer.error.message);
  return answer.data as T;
}
