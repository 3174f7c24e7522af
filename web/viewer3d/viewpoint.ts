// Where a 3D pin was placed from, and how to get back there.
import type { XYZ } from "../documents/ifc/ifcEngine";

export interface Viewpoint {
  projection: "Perspective" | "Orthographic";
  position: XYZ;
  /** Unit vector from the camera towards its target. */
  direction: XYZ;
  up: XYZ;
  fov?: number;
}

interface CameraLike {
  position: XYZ;
  up: XYZ;
  fov?: number;
  isPerspectiveCamera?: boolean;
}

const plain = (v: XYZ): XYZ => ({ x: v.x, y: v.y, z: v.z });

export function viewpointOf(camera: CameraLike, target: XYZ): Viewpoint {
  const d = { x: target.x - camera.position.x, y: target.y - camera.position.y, z: target.z - camera.position.z };
  const length = Math.hypot(d.x, d.y, d.z) || 1;
  const view: Viewpoint = {
    projection: camera.isPerspectiveCamera ? "Perspective" : "Orthographic",
    position: plain(camera.position),
    direction: { x: d.x / length, y: d.y / length, z: d.z / length },
    up: plain(camera.up),
  };
  if (camera.isPerspectiveCamera && typeof camera.fov === "number") view.fov = camera.fov;
  return view;
}

function isXyz(value: unknown): value is XYZ {
  const v = value as Partial<XYZ> | null;
  return !!v && [v.x, v.y, v.z].every((n) => typeof n === "number" && Number.isFinite(n));
}

/** The camera position and target a stored viewpoint stands for; null when it is not one. */
export function flightOf(viewpoint: unknown): { position: XYZ; target: XYZ } | null {
  const v = viewpoint as Partial<Viewpoint> | null;
  if (!v || !isXyz(v.position) || !isXyz(v.direction)) return null;
  const { position: p, direction: d } = v;
  return { position: plain(p), target: { x: p.x + d.x, y: p.y + d.y, z: p.z + d.z } };
}

/** A pin's world point, when it has one. */
export function worldOf(world: unknown): XYZ | null {
  return isXyz(world) ? plain(world) : null;
}
