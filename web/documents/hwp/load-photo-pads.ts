// Photo pad detection as its own chunk, fetched when first needed (again after a failed fetch).
import { retryChunkImport } from "../../core/chunkImport";
import { onDemand } from "../loadEngine";

export const loadPhotoPads = onDemand(() => retryChunkImport(() => import("./photoPads")));
