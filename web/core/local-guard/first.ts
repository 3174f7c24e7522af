// Evaluated before every other module of the page: in local-only mode no request can be
// sent before the guard is in force. It imports nothing that could send one.
import { isLocalMode } from "../local-mode";
import { installLocalEgressGuard } from "./install";

if (isLocalMode()) installLocalEgressGuard(window);
