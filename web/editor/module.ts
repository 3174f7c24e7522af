// The editor module its callers load on demand (see contract.ts).
import { DrawingEditor } from "./controller/DrawingEditor";
import { allOfFile, mineForSync, nextRevisionNumberFor, pendingCandidateCountFor } from "./controller/markupSets";

export default DrawingEditor;
export { allOfFile, mineForSync, nextRevisionNumberFor, pendingCandidateCountFor };
