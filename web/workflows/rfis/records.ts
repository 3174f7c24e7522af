// Forwards for the guest screens, which still import the backend client type from here.
export type { Client } from "../records/records";
