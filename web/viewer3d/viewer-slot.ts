// The 3D viewer's module: registered at start-up beside the editor's, loaded when an IFC
// sheet is first opened; a failed load is tried again on the next open.
import type { ComponentType } from "react";
import { retryChunkImport } from "../core/chunkImport";
import type { IfcViewerProps } from "./IfcViewer";

export interface IfcViewerModule {
  default: ComponentType<IfcViewerProps>;
}

export const IFC_VIEWER_MODULE: { load?: () => Promise<IfcViewerModule> } = {};

let loading: Promise<IfcViewerModule> | undefined;

export function loadIfcViewerModule(): Promise<IfcViewerModule> {
  const load = IFC_VIEWER_MODULE.load;
  if (!load) return Promise.reject(new Error("3D viewer module is not registered"));
  loading ??= retryChunkImport(load).catch((error: unknown) => {
    loading = undefined;
    throw error;
  });
  return loading;
}
