import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Markup } from "../markups/markup";
import type { IfcEngine, RaycastHit } from "../documents/ifc/ifcEngine";
import IfcViewer, { type IfcViewerProps } from "./IfcViewer";

// The viewer over a stand-in engine: WebGL is the browser road's to show.
const engine = vi.hoisted(() => ({
  markers: [] as string[],
  hit: null as RaycastHit | null,
  loads: [] as string[],
  disposed: 0,
}));

vi.mock("../documents/ifc/ifcAssets", () => ({ IFC_WORKER_URL: "worker.js", IFC_WASM_URL: "ifc.wasm" }));
vi.mock("../documents/ifc/ifcEngine", () => ({
  createIfcEngine: ({ container }: { container: HTMLElement }): Partial<IfcEngine> => {
    const canvas = document.createElement("canvas");
    container.append(canvas);
    return {
      camera: { position: { x: 0, y: 0, z: 10 }, up: { x: 0, y: 1, z: 0 }, fov: 50, isPerspectiveCamera: true } as never,
      components: {
        controls: { target: { x: 0, y: 0, z: 0 } },
        addMarker: (element: HTMLElement) => {
          engine.markers.push(element.dataset.pinId!);
          return () => (engine.markers = engine.markers.filter((id) => id !== element.dataset.pinId));
        },
        flyTo: () => {},
      } as never,
      world: { renderer: { domElement: canvas } } as never,
      load: async (_bytes: Uint8Array, modelId: string) => void engine.loads.push(modelId),
      raycast: () => engine.hit,
      dispose: () => void engine.disposed++,
    };
  },
}));

afterEach(() => {
  cleanup();
  Object.assign(engine, { markers: [], hit: null, loads: [], disposed: 0 });
});

const stored = { id: "ann_1_b", type: "pin3d", anchorSpace: "3d", label: "B's note", anchor3d: { ifcGuid: "g", modelId: "sheet-s1", world: { x: 1, y: 2, z: 3 }, viewpoint: null } } as unknown as Markup;
const flat = { id: "ann_2", type: "rect", label: "not 3D" } as unknown as Markup;

function show(props: Partial<IfcViewerProps>) {
  return render(
    <IfcViewer sheet={{ id: "s1", name: "Tower" }} lang="en" readOnly={false} getBytes={async () => new Blob(["ISO-10303-21;"])} onLoadMarkups={async () => [stored, flat]} {...props} />,
  );
}

describe("the IFC viewer", () => {
  it("opens the model under the sheet's id and shows its stored 3D pins, read-only without a pin button", async () => {
    const view = show({ readOnly: true });
    await screen.findByText("IFC · 3D (read-only)");
    await vi.waitFor(() => expect(engine.markers).toEqual(["ann_1_b"]));
    expect(engine.loads).toEqual(["sheet-s1"]);
    expect(screen.queryByRole("button", { name: /Add pin/ })).toBeNull();
    view.unmount();
    expect(engine.disposed).toBe(1);
  });

  it("places a pin where a click hits, saves every 3D pin, and offers a failed save again", async () => {
    engine.hit = { point: { x: 4, y: 5, z: 6 }, ifcGuid: "wall", modelId: "", localId: 7 };
    let fail = true;
    const saves: Markup[][] = [];
    show({
      onPersistMarkups: async (pins) => {
        saves.push(pins);
        if (fail) throw new Error("refused");
      },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Add pin (1)" }));
    const stage = document.querySelector("[data-state='ready']")!;
    await act(async () => {
      fireEvent.pointerDown(stage, { clientX: 10, clientY: 10 });
      fireEvent.click(stage, { clientX: 10, clientY: 10 });
    });
    const unsaved = await screen.findByRole("status");
    expect(unsaved.textContent).toBe("A pin was not saved. Click to save it again.");
    const placed = saves[0]![1]!;
    expect(saves[0]![0]).toBe(stored);
    expect(placed).toMatchObject({ type: "pin3d", label: "Note", anchorSpace: "3d", anchor3d: { ifcGuid: "wall", modelId: "sheet-s1", world: { x: 4, y: 5, z: 6 }, localId: 7 } });
    expect(placed.id).toMatch(/^ann_/);
    expect(placed.anchor3d!.viewpoint).toEqual({ projection: "Perspective", position: { x: 0, y: 0, z: 10 }, direction: { x: 0, y: 0, z: -1 }, up: { x: 0, y: 1, z: 0 }, fov: 50 });
    fail = false;
    await act(async () => fireEvent.click(unsaved));
    await vi.waitFor(() => expect(screen.queryByRole("status")).toBeNull());
    expect(saves[1]).toEqual(saves[0]);
    screen.getByRole("button", { name: "Placing pin… (click a surface)" });
  });

  it("says when the model could not be downloaded, with the way back", async () => {
    const back = vi.fn();
    show({ getBytes: async () => null, onBackToProject: back });
    expect((await screen.findByRole("alert")).textContent).toContain("Could not download the model.");
    fireEvent.click(screen.getByRole("button", { name: "Back to project" }));
    expect(back).toHaveBeenCalledTimes(1);
  });
});
