// The projects and sheets service: every operation takes the backend client first and
// throws "Supabase not configured" without one.
export { loadProjects, createProject, updateProject, deleteProjectWithFiles, moveProjectToFolder } from "./projects";
export type { LoadProjectsOptions, NewProject, ProjectFields } from "./projects";
export { uploadSheetVersion } from "./upload";
export type { UploadDeps, UploadOptions } from "./upload";
export { uploadThroughScan } from "./scan-gate";
export { xhrPut, fetchPut, type PutTransport } from "./put-transport";
export { downloadSheetFile, readSheetFile, saveSheetPdf, sheetFilePath, sheetThumbnailPath, DRAWINGS_BUCKET, NO_STORAGE_PATH } from "./sheet-files";
export {
  listSheetVersions,
  listVersionSets,
  createVersionSet,
  deleteSheet,
  setSheetCalibration,
  updateSheet,
  lockSheet,
  SHEET_DEPENDENCY_TABLES,
} from "./sheets";
export type { SheetFields } from "./sheets";
export {
  createInvitation,
  issueInvitationLink,
  acceptInvitation,
  acceptInvitationById,
  revokeInvitation,
  listMyPendingInvitations,
  setMemberRole,
  removeMember,
  leaveProject,
  transferProjectOwnership,
} from "./members";
export { listProjectFolders, createProjectFolder, renameProjectFolder, deleteProjectFolder } from "./folders";
export { SheetThumbnailCache, ensureSheetThumbnail, thumbnailKey } from "./thumbnails";
export { getSheetThumbnail, renderPdfThumbnail, ensurePageSheetThumbnail, sheetThumbnails } from "./page-thumbnails";
export { detectFileType, isCadFileType, mimeForFileType, drawingBaseName } from "./file-types";
export { relativeTime } from "./relative-time";
export { depsText } from "./deps-text";
export { toSheetView, toVersionEntry, toProjectView, activeMemberEntry, invitationMemberEntry } from "./view-models";
export * from "./types";
