// The bytes of one of our WebAssembly builds: fetched as the served asset in a page, read
// from the build folder next to the sources under Node.

function isNode(): boolean {
  return typeof process !== "undefined" && typeof process.versions?.node === "string";
}

/** `url` is the bundler's asset URL; `fromModule` the same file relative to `moduleUrl`. */
export async function wasmBytes(url: URL, fromModule: string, moduleUrl: string): Promise<BufferSource> {
  if (isNode()) {
    const fs = process.getBuiltinModule("node:fs") as typeof import("node:fs");
    const path = process.getBuiltinModule("node:path") as typeof import("node:path");
    const nodeUrl = process.getBuiltinModule("node:url") as typeof import("node:url");
    return fs.readFileSync(path.resolve(path.dirname(nodeUrl.fileURLToPath(moduleUrl)), fromModule));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`engines: could not load ${url.href} (${response.status})`);
  return response.arrayBuffer();
}
