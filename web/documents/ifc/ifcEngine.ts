// The 3D engine of the IFC viewer: a three.js world in the container, fed with the meshes
// our IFC engine makes in its worker. Models are z up; the world is y up.
import * as THREE from "three";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { CSS2DObject, CSS2DRenderer } from "three/examples/jsm/renderers/CSS2DRenderer.js";
import { elementOfTriangle, type MeshBatch } from "./ifcMeshes";
import type { IfcLoadRequest, IfcWorkerReply } from "./ifcWorkerProtocol";

export interface XYZ {
  x: number;
  y: number;
  z: number;
}

export interface RaycastHit {
  point: XYZ;
  ifcGuid: string | null;
  modelId: string;
  localId?: number;
  normal?: XYZ;
}

export interface IfcEngineOptions {
  container: HTMLElement;
  fragWorkerUrl: string;
  webIfcWasmUrl: string;
}

export interface IfcWorld {
  scene: THREE.Scene;
  renderer: THREE.WebGLRenderer;
  /** Draws the HTML markers anchored in the scene. */
  labels: CSS2DRenderer;
}

export interface IfcComponents {
  controls: OrbitControls;
  raycaster: THREE.Raycaster;
  /** Shows the element at a world point until the returned function is called. */
  addMarker(element: HTMLElement, at: XYZ): () => void;
  /** Moves the camera there, animated, looking at the target. */
  flyTo(position: XYZ, target: XYZ): void;
}

export interface IfcEngine {
  load(bytes: Uint8Array, modelId: string): Promise<void>;
  raycast(x: number, y: number): RaycastHit | null;
  readonly camera: THREE.PerspectiveCamera | THREE.OrthographicCamera;
  readonly components: IfcComponents;
  readonly world: IfcWorld;
  dispose(): void;
}

interface Model {
  group: THREE.Group;
  guids: Map<number, string>;
}

const ELEMENT_COLOUR = 0xb8c4d0;
const FLIGHT_MS = 600;

interface Flight {
  start: number;
  fromPosition: THREE.Vector3;
  fromTarget: THREE.Vector3;
  toPosition: THREE.Vector3;
  toTarget: THREE.Vector3;
}

function xyz(v: THREE.Vector3): XYZ {
  return { x: v.x, y: v.y, z: v.z };
}

export function createIfcEngine({ container, fragWorkerUrl, webIfcWasmUrl }: IfcEngineOptions): IfcEngine {
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0xf2f4f7);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x8090a0, 2.2));
  const sun = new THREE.DirectionalLight(0xffffff, 1.6);
  sun.position.set(30, 60, 20);
  scene.add(sun);

  const renderer = new THREE.WebGLRenderer({ antialias: true });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  container.appendChild(renderer.domElement);
  const labels = new CSS2DRenderer();
  Object.assign(labels.domElement.style, { position: "absolute", inset: "0", pointerEvents: "none" });
  container.appendChild(labels.domElement);

  const camera = new THREE.PerspectiveCamera(50, 1, 0.05, 5000);
  camera.position.set(20, 15, 20);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;
  const raycaster = new THREE.Raycaster();
  const material = new THREE.MeshLambertMaterial({ color: ELEMENT_COLOUR, side: THREE.DoubleSide });

  const resize = () => {
    const width = Math.max(1, container.clientWidth);
    const height = Math.max(1, container.clientHeight);
    renderer.setSize(width, height);
    labels.setSize(width, height);
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
  };
  resize();
  const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(resize);
  observer?.observe(container);
  let flight: Flight | null = null;
  renderer.setAnimationLoop((time: number) => {
    if (flight) {
      const k = Math.min(1, (time - flight.start) / FLIGHT_MS);
      const eased = k * k * (3 - 2 * k);
      camera.position.lerpVectors(flight.fromPosition, flight.toPosition, eased);
      controls.target.lerpVectors(flight.fromTarget, flight.toTarget, eased);
      if (k >= 1) flight = null;
    }
    controls.update();
    renderer.render(scene, camera);
    labels.render(scene, camera);
  });

  const models = new Map<string, Model>();
  const worker = new Worker(fragWorkerUrl, { type: "module" });
  const waiting = new Map<number, (reply: IfcWorkerReply) => void>();
  let nextId = 1;
  let disposed = false;
  worker.onmessage = (event: MessageEvent<IfcWorkerReply>) => waiting.get(event.data.id)?.(event.data);
  worker.onerror = () => {
    for (const [id, answer] of waiting) answer({ id, kind: "error", message: "3D worker terminated" });
  };

  function addBatch(model: Model, modelId: string, batch: MeshBatch) {
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.BufferAttribute(batch.positions, 3));
    geometry.setAttribute("normal", new THREE.BufferAttribute(batch.normals, 3));
    const mesh = new THREE.Mesh(geometry, material);
    mesh.userData = { modelId, batch: { localIds: batch.localIds, firstTriangles: batch.firstTriangles } };
    model.group.add(mesh);
    batch.globalIds.forEach((guid, i) => guid && model.guids.set(batch.localIds[i]!, guid));
  }

  function frame(group: THREE.Object3D) {
    const box = new THREE.Box3().setFromObject(group);
    if (box.isEmpty()) return;
    const centre = box.getCenter(new THREE.Vector3());
    const size = Math.max(1, box.getSize(new THREE.Vector3()).length());
    controls.target.copy(centre);
    camera.position.copy(centre).add(new THREE.Vector3(0.6, 0.45, 0.75).multiplyScalar(size));
    camera.near = size / 1000;
    camera.far = size * 20;
    camera.updateProjectionMatrix();
    controls.update();
  }

  return {
    camera,
    components: {
      controls,
      raycaster,
      addMarker(element, at) {
        const marker = new CSS2DObject(element);
        marker.position.set(at.x, at.y, at.z);
        scene.add(marker);
        return () => {
          marker.removeFromParent();
          element.remove();
        };
      },
      flyTo(position, target) {
        flight = {
          start: performance.now(),
          fromPosition: camera.position.clone(),
          fromTarget: controls.target.clone(),
          toPosition: new THREE.Vector3(position.x, position.y, position.z),
          toTarget: new THREE.Vector3(target.x, target.y, target.z),
        };
      },
    },
    world: { scene, renderer, labels },

    load(bytes, modelId) {
      if (disposed) return Promise.resolve();
      const model: Model = { group: new THREE.Group(), guids: new Map() };
      model.group.rotation.x = -Math.PI / 2;
      models.get(modelId)?.group.removeFromParent();
      models.set(modelId, model);
      scene.add(model.group);
      const id = nextId++;
      return new Promise<void>((resolve, reject) => {
        let framed = false;
        waiting.set(id, (reply) => {
          if (disposed) return;
          if (reply.kind === "meshes") {
            addBatch(model, modelId, reply.batch);
            if (!framed) frame(model.group);
            framed = true;
            return;
          }
          waiting.delete(id);
          if (reply.kind === "error") reject(new Error(reply.message));
          else {
            frame(model.group);
            resolve();
          }
        });
        // A copy: the caller keeps its bytes, the worker gets its own to own.
        const request: IfcLoadRequest = { id, bytes: bytes.slice().buffer, wasmUrl: webIfcWasmUrl };
        worker.postMessage(request, [request.bytes]);
      });
    },

    raycast(x, y) {
      const canvas = renderer.domElement;
      if (disposed || !canvas) return null;
      const cam = camera as THREE.Camera;
      if (!(cam instanceof THREE.PerspectiveCamera) && !(cam instanceof THREE.OrthographicCamera)) return null;
      const width = canvas.clientWidth || 1;
      const height = canvas.clientHeight || 1;
      raycaster.setFromCamera(new THREE.Vector2((x / width) * 2 - 1, -(y / height) * 2 + 1), cam);
      const [hit] = raycaster.intersectObjects([...models.values()].map((m) => m.group), true);
      if (!hit) return null;
      const { modelId, batch } = hit.object.userData as { modelId?: string; batch?: Pick<MeshBatch, "localIds" | "firstTriangles"> };
      const result: RaycastHit = { point: xyz(hit.point), ifcGuid: null, modelId: modelId ?? "" };
      const localId = batch && typeof hit.faceIndex === "number" ? batch.localIds[elementOfTriangle(batch, hit.faceIndex)] : undefined;
      if (typeof localId === "number") {
        result.localId = localId;
        result.ifcGuid = (modelId && models.get(modelId)?.guids.get(localId)) || null;
      }
      if (hit.face) result.normal = xyz(hit.face.normal.clone().transformDirection(hit.object.matrixWorld));
      return result;
    },

    dispose() {
      if (disposed) return;
      disposed = true;
      worker.terminate();
      waiting.clear();
      observer?.disconnect();
      renderer.setAnimationLoop(null);
      controls.dispose();
      for (const model of models.values()) {
        model.group.traverse((object) => (object as THREE.Mesh).geometry?.dispose());
      }
      models.clear();
      material.dispose();
      renderer.dispose();
      renderer.domElement.remove();
      labels.domElement.remove();
    },
  };
}
