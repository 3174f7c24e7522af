// Backend answers into thrown errors carrying the backend's message.
import { backendFailure } from "../diag/api-error";

export function fail(error: { message: string; code?: string } | null | undefined): void {
  if (error) throw backendFailure(error);
}
