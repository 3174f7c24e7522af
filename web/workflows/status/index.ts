export * from "./statuses";
export * from "./priority";
export * from "./review";
export * from "./values";
export * from "./errors";
export * from "./sort";
