import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";

// One folder per test run for the application build that the run's browser tests share.
export default function setup(project: TestProject) {
  const dir = mkdtempSync(join(tmpdir(), "nv-app-build-"));
  project.provide("appBuildDir", dir);
  return () => rmSync(dir, { recursive: true, force: true });
}
