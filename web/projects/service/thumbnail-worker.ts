// The thumbnail worker: one reply per request, with the request's id.
import { firstPageRenderer } from "./first-page";
import { thumbnailRequestHandler, type ThumbnailRequest } from "./thumbnail-handler";

const scope = self as unknown as { onmessage: ((event: MessageEvent<ThumbnailRequest>) => void) | null; postMessage(message: unknown): void };
const handle = thumbnailRequestHandler(firstPageRenderer(), (reply) => scope.postMessage(reply));

scope.onmessage = (event) => void handle(event.data);
