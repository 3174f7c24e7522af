// Backend answers into thrown errors carrying the backend's message.
export function fail(error: { message: string } | null | undefined): void {
  if (error) throw new Error(error.message);
}
