// Loading of the optional engine modules: a module that failed to load (a stale deploy, a
// dropped connection) is tried once more after 300 ms before the failure is raised.

/** A module that could not be loaded twice in a row. */
export class ChunkLoadFailed extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ChunkLoadFailed";
  }
}

const MODULE_LOAD_ERROR =
  /Failed to fetch dynamically imported module|error loading dynamically imported module|Importing a module script failed/i;

function isModuleLoadError(error: unknown): error is Error {
  return error instanceof Error && MODULE_LOAD_ERROR.test(error.message);
}

export const CHUNK_RETRY_DELAY_MS = 300;

export async function retryChunkImport<T>(loader: () => Promise<T>): Promise<T> {
  try {
    return await loader();
  } catch (error) {
    if (!isModuleLoadError(error)) throw error;
  }
  await new Promise((resolve) => setTimeout(resolve, CHUNK_RETRY_DELAY_MS));
  try {
    return await loader();
  } catch (error) {
    if (isModuleLoadError(error)) throw new ChunkLoadFailed(error.message);
    throw error;
  }
}
