// The drawings attached to a request, as a supplier opens them through the quote link.
import { builtInBackend, openGuestDrawing, type GuestBackend, type GuestDrawing } from "../../projects/service/guest-drawing";

export class DrawingNoFileError extends Error {
  constructor() {
    super("drawing has no file yet");
    this.name = "DrawingNoFileError";
  }
}

export function loadGuestDrawing(token: string, sheetId: string, backend: GuestBackend = builtInBackend()): Promise<GuestDrawing> {
  return openGuestDrawing(backend, "rfq-sheet", { token, sheetId }, () => new DrawingNoFileError());
}
